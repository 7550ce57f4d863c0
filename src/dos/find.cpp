#include <sys/stat.h>

#include <cstring>
#include <string>

#include "dos/dos.h"
#include "dos/dos_internal.h"

namespace {

// A name or pattern as DOS holds it for matching: 8 + 3 characters,
// blank-padded; * fills the rest of its field with ?.
void fill_fields(const char* text, char fields[11]) {
  memset(fields, ' ', 11);
  const char* dot = strchr(text, '.');
  size_t base_len = dot != nullptr ? static_cast<size_t>(dot - text) : strlen(text);
  auto fill = [](const char* from, size_t len, char* field, size_t width) {
    for (size_t i = 0, j = 0; i < len && j < width; ++i) {
      if (from[i] == '*') {
        for (; j < width; ++j) field[j] = '?';
        return;
      }
      field[j++] = from[i];
    }
  };
  fill(text, base_len, fields, 8);
  if (dot != nullptr) fill(dot + 1, strlen(dot + 1), fields + 8, 3);
}

}  // namespace

bool dos_name_matches(const char* pattern, const char* name) {
  if (pattern == nullptr || name == nullptr) return false;
  char p[11], n[11];
  fill_fields(pattern, p);
  fill_fields(name, n);
  for (int i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

bool dos_find_first(const char* pattern, uint8_t attrib, DosFind* find, DosFindResult* out) {
  if (find == nullptr) return false;
  find->matches.clear();
  find->next = 0;
  dos_detail::DosParts parts;
  if (!dos_detail::canonical_parts(pattern, &parts) || parts.parts.empty()) return false;
  std::string mask = parts.parts.back();
  parts.parts.pop_back();
  std::string folder;
  std::vector<dos_detail::FolderEntry> entries;
  if (!dos_detail::host_of_parts(parts, false, &folder) || !dos_detail::list_folder(folder, &entries)) return false;

  for (const auto& e : entries) {
    if (!dos_name_matches(mask.c_str(), e.dos.c_str())) continue;
    struct stat st;
    if (!dos_detail::stat_entry(dos_detail::host_join(folder, e.host), &st)) continue;
    uint8_t a = dos_detail::attributes_of(st, e.host);
    if ((a & kAttrHidden) && !(attrib & kAttrHidden)) continue;
    if ((a & kAttrSystem) && !(attrib & kAttrSystem)) continue;
    if ((a & kAttrDirectory) && !(attrib & kAttrDirectory)) continue;
    DosFindResult r = {};
    memcpy(r.name, e.dos.c_str(), e.dos.size() + 1);
    r.size = S_ISREG(st.st_mode) ? (st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size)) : 0;
    dos_pack_timestamp(static_cast<int64_t>(st.st_mtime), &r.date, &r.time);
    r.attrib = a;
    find->matches.push_back(r);
  }
  return dos_find_next(find, out);
}

bool dos_find_next(DosFind* find, DosFindResult* out) {
  if (find == nullptr || find->next >= find->matches.size()) return false;
  if (out != nullptr) *out = find->matches[find->next];
  ++find->next;
  return true;
}
