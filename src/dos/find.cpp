#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool fields_match(const char p[11], const char* name) {
  char n[11];
  fill_fields(name, n);
  for (int i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

}  // namespace

bool dos_name_matches(const char* pattern, const char* name) {
  if (pattern == nullptr || name == nullptr) return false;
  char p[11];
  fill_fields(pattern, p);
  return fields_match(p, name);
}

namespace {

// The attributes that the folder's entry type alone gives: hidden, system
// and directory. A link, or a file system that gives no type, is asked.
uint8_t type_attributes(int folder_fd, const dos_detail::FolderListing& listing, const dos_detail::FolderEntry& e) {
  const char* host = listing.host(e);
  uint8_t a = host[0] == '.' ? kAttrHidden : 0;
  unsigned type = e.type;
  if (type == DT_LNK || type == DT_UNKNOWN) {
    struct stat st;
    if (!dos_detail::stat_entry_at(folder_fd, host, &st)) return 0xFF;
    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
  }
  if (type == DT_DIR) return static_cast<uint8_t>(a | kAttrDirectory);
  if (type != DT_REG) return static_cast<uint8_t>(a | kAttrSystem);
  return a;
}

// A DOS name has at most 8 characters and 3 after the dot; a longer mask
// would match cut down, and so name another file than the one typed.
bool mask_fits(const std::string& mask) {
  size_t dot = mask.find('.');
  size_t base = dot == std::string::npos ? mask.size() : dot;
  return base <= 8 && (dot == std::string::npos || mask.size() - dot - 1 <= 3);
}

// The last stamp packed: files made together share their second, and the
// host's local time costs more than the rest of an entry. Forgotten at every
// find first, so a change of the host's time zone is seen at the next one.
struct PackedStamp {
  bool valid = false;
  int64_t unix_time = 0;
  uint16_t date = 0, time = 0;
};
PackedStamp last_stamp;

void pack_stamp(int64_t unix_time, uint16_t* date, uint16_t* time) {
  if (!last_stamp.valid || last_stamp.unix_time != unix_time) {
    dos_pack_timestamp(unix_time, &last_stamp.date, &last_stamp.time);
    last_stamp.unix_time = unix_time;
    last_stamp.valid = true;
  }
  *date = last_stamp.date;
  *time = last_stamp.time;
}

}  // namespace

DosFind::~DosFind() {
  if (folder_fd >= 0) close(folder_fd);
}

bool dos_find_first(const char* pattern, uint8_t attrib, DosFind* find, DosFindResult* out) {
  if (find == nullptr) return false;
  if (find->folder_fd >= 0) close(find->folder_fd);
  find->folder_fd = -1;
  find->listing.reset();
  find->hits.clear();
  find->next = 0;
  last_stamp.valid = false;
  dos_detail::DosParts parts;
  if (!dos_detail::canonical_parts(pattern, &parts) || parts.parts.empty()) return false;
  std::string mask = parts.parts.back();
  if (!mask_fits(mask)) return false;
  parts.parts.pop_back();
  std::string folder;
  if (!dos_detail::host_of_parts(parts, false, &folder)) return false;
  dos_detail::Listing listing = dos_detail::list_folder(folder);
  if (!listing) return false;
  find->folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (find->folder_fd < 0) return false;

  // Only names and types here: the size, date and read-only state are read
  // by find next, for the entries that the caller takes.
  const auto& entries = listing->entries;
  char mask_fields[11];
  fill_fields(mask.c_str(), mask_fields);
  for (size_t i = 0; i < entries.size(); ++i) {
    const dos_detail::FolderEntry& e = entries[i];
    if (!fields_match(mask_fields, e.dos)) continue;
    uint8_t a = type_attributes(find->folder_fd, *listing, e);
    if (a == 0xFF) continue;
    if ((a & ~attrib) & (kAttrHidden | kAttrSystem | kAttrDirectory)) continue;
    find->hits.push_back(static_cast<uint32_t>(i));
  }
  find->listing = std::move(listing);
  find->folder = folder;
  find->who = std::make_shared<dos_detail::Identity>(dos_detail::current_identity());
  return dos_find_next(find, out);
}

namespace {

// What find next tells of an entry from the entry itself; false when it is
// gone. The type may be unknown (DT_UNKNOWN): the entry is then asked.
bool look_at_entry(const DosFind& find, const char* host, unsigned type, DosFindResult* out) {
  struct stat st;
  if (!dos_detail::stat_entry_at(find.folder_fd, host, &st)) return false;
  if (out == nullptr) return true;
  out->size = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  pack_stamp(static_cast<int64_t>(st.st_mtime), &out->date, &out->time);
  out->attrib = dos_detail::attributes_of(st, host, *find.who);
  // A pin holds the entry itself: for a link, the link.
  struct stat own;
  const struct stat* id = &st;
  if (type == DT_LNK || type == DT_UNKNOWN) {
    if (fstatat(find.folder_fd, host, &own, AT_SYMLINK_NOFOLLOW) == 0) id = &own;
  }
  out->dev = static_cast<uint64_t>(id->st_dev);
  out->ino = static_cast<uint64_t>(id->st_ino);
  return true;
}

}  // namespace

bool dos_find_next(DosFind* find, DosFindResult* out) {
  if (find == nullptr || !find->listing) return false;
  while (find->next < find->hits.size()) {
    const dos_detail::FolderEntry& e = find->listing->entries[find->hits[find->next++]];
    // Gone since find first: passed over, as if it had not been there.
    const char* host = find->listing->host(e);
    if (!look_at_entry(*find, host, e.type, out)) continue;
    if (out != nullptr) {
      memcpy(out->name, e.dos, sizeof out->name);
      out->host.assign(host);
      out->host_at = e.host;
    }
    return true;
  }
  return false;
}

bool dos_find_next_name(DosFind* find, DosFindResult* out) {
  if (find == nullptr || !find->listing || find->next >= find->hits.size()) return false;
  const dos_detail::FolderEntry& e = find->listing->entries[find->hits[find->next++]];
  memcpy(out->name, e.dos, sizeof out->name);
  out->host.assign(find->listing->host(e));
  out->host_at = e.host;
  out->size = 0;
  out->date = out->time = 0;
  out->attrib = 0;
  out->dev = out->ino = 0;
  return true;
}

size_t dos_find_count(const DosFind& find) { return find.hits.size(); }

bool dos_find_entry(const DosFind& find, DosFindResult* out) {
  if (!find.listing || find.folder_fd < 0) return false;
  return look_at_entry(find, out->host.c_str(), DT_UNKNOWN, out);
}

std::shared_ptr<const std::string> dos_find_host_names(const DosFind& find) {
  return find.listing ? find.listing->names : nullptr;
}
