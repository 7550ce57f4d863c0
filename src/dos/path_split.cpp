/*
 * Splits a path by its text alone, without looking at the disk. The drive is settled first, then
 * the start of the final component, then that component's last dot, since each step bounds the
 * next. Parts too long for their fields are shortened, not refused.
 */
#include <cstring>

#include "dos/paths.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// cap includes the terminating NUL and must be at least 1, or cap - 1 would wrap.
void copy_cut(char* dst, size_t cap, const char* src, size_t len) {
  if (len > cap - 1) len = cap - 1;
  memcpy(dst, src, len);
  dst[len] = '\0';
}

}  // namespace

DosPathSplit split_dos_path(const char* path) {
  DosPathSplit s = {};
  if (path == nullptr) return s;
  size_t len = strlen(path);
  s.has_wildcard = strpbrk(path, "*?") != nullptr;

  size_t pos = 0;
  if (len >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    copy_cut(s.drive, sizeof s.drive, path, 2);
    s.has_drive = true;
    pos = 2;
  }

  size_t last_sep = std::string::npos;
  for (size_t i = pos; i < len; ++i)
    if (is_separator(path[i])) last_sep = i;
  size_t final_start = last_sep == std::string::npos ? pos : last_sep + 1;
  const char* final_part = path + final_start;
  // "." and ".." name directories, never a file with an extension.
  if (strcmp(final_part, ".") == 0 || strcmp(final_part, "..") == 0) final_start = len;

  if (final_start > pos) {
    copy_cut(s.dir, sizeof s.dir, path + pos, final_start - pos);
    s.has_dir = true;
  }
  const char* name = path + final_start;
  size_t name_len = len - final_start;
  const char* dot = nullptr;
  // The last dot wins: A.B.C gives A.B and .C, while .PROFILE has an empty base and so no name.
  for (size_t i = name_len; i > 0 && dot == nullptr; --i)
    if (name[i - 1] == '.') dot = name + i - 1;
  size_t base_len = dot != nullptr ? static_cast<size_t>(dot - name) : name_len;
  // The 4 counts the dot: .TEXT is 5 long, so cut is set and .TEX is kept.
  s.cut = base_len > 8 || (dot != nullptr && name_len - base_len > 4);
  if (base_len > 0) {
    copy_cut(s.name, sizeof s.name, name, base_len);
    s.has_name = true;
  }
  if (dot != nullptr) {
    copy_cut(s.ext, sizeof s.ext, dot, name_len - base_len);
    s.has_ext = true;
  }
  return s;
}
