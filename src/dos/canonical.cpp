/*
 * Brings a DOS path to its full form through a list of components. canonical_parts picks the
 * drive, starts from its current directory unless the path begins at the root, and adds the typed
 * parts; format_parts joins them and enforces the length limit. Whether the path exists is not
 * checked here.
 */
#include <cstring>

#include "dos/dos_internal.h"
#include "dos/drives.h"
#include "dos/find.h"
#include "dos/fixed_text.h"
#include "dos/names.h"
#include "dos/paths.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Adds the components of a relative DOS path; ".." stops at the root.
void add_components(const std::string& text, std::vector<std::string>* parts) {
  // The round at pos == size only yields an empty part, which is skipped, so empty text and a
  // trailing separator add nothing.
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = pos;
    while (end < text.size() && !is_separator(text[end])) ++end;
    std::string part = text.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts->empty()) parts->pop_back();
      continue;
    }
    dos_upper_text(part.data());
    parts->push_back(part);
  }
}

}  // namespace

namespace dos_detail {

bool canonical_parts(const char* path, DosParts* out) {
  if (path == nullptr) return false;
  size_t len = strlen(path);
  if (len > kDosPathMax - 1) return false;
  const char* rest = path;
  int drive = dos_current_drive();
  if (len >= 2 && path[1] == ':') {
    int letter = dos_upper(path[0]);
    if (letter < 'A' || letter > 'Z') return false;
    drive = letter - 'A';
    rest = path + 2;
  }
  const Drive* d = drive_at(drive);
  if (d == nullptr) return false;
  out->drive = drive;
  out->parts.clear();
  // With UTIL\SUB current, "C:X" gives UTIL, SUB, X but "C:\X" only X. A bare "C:" leaves the
  // terminator here, no separator, and so gives the current directory.
  if (!is_separator(rest[0])) add_components(d->cwd, &out->parts);
  add_components(rest, &out->parts);
  // The text is dropped; formatting only proves that the joined path fits.
  std::string text;
  return format_parts(*out, &text);
}

bool format_parts(const DosParts& parts, std::string* out) {
  std::string text = std::string(1, static_cast<char>('A' + parts.drive)) + ":\\";
  for (size_t i = 0; i < parts.parts.size(); ++i) {
    if (i > 0) text += '\\';
    text += parts.parts[i];
  }
  if (text.size() > kDosPathMax - 1) return false;
  *out = text;
  return true;
}

}  // namespace dos_detail

bool dos_canonical(const char* path, PathText* out) {
  dos_detail::DosParts parts;
  std::string text;
  if (!dos_detail::canonical_parts(path, &parts) || !dos_detail::format_parts(parts, &text)) return false;
  return out != nullptr && out->assign(text.c_str());
}
