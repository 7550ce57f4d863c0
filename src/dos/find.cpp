#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/attributes.h"
#include "dos/dos_internal.h"
#include "dos/find.h"
#include "dos/time.h"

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
uint8_t type_attributes(int folder_fd, const dos_detail::FolderCursor& c) {
  const char* host = c.host();
  uint8_t a = host[0] == '.' ? kAttrHidden : 0;
  unsigned type = c.type();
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
  find->hit_count = 0;
  find->next_at = 0;
  find->next = 0;
  find->next_alias = 0;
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
  char mask_fields[11];
  fill_fields(mask.c_str(), mask_fields);
  find->hits.assign(listing->count, false);
  // "*.*" matches every name: no name need be made to be matched.
  bool every_name = std::memcmp(mask_fields, "???????????", 11) == 0;
  char dos[13];
  for (dos_detail::FolderCursor c(*listing); !c.done(); c.next()) {
    if (!every_name) {
      c.dos(dos);
      if (!fields_match(mask_fields, dos)) continue;
    }
    uint8_t a = type_attributes(find->folder_fd, c);
    if (a == 0xFF) continue;
    if ((a & ~attrib) & (kAttrHidden | kAttrSystem | kAttrDirectory)) continue;
    find->hits[c.index()] = true;
    ++find->hit_count;
  }
  find->listing = std::move(listing);
  find->folder = folder;
  return dos_find_next(find, out);
}

namespace {

// What find next tells of an entry from the entry itself; false when it is
// gone. The type may be unknown (DT_UNKNOWN): the entry is then asked.
bool look_at_entry(const DosFind& find, const char* host, unsigned type, DosFindResult* out) {
  // A pin holds the entry itself: for a link, the link.
  struct stat st, own;
  const struct stat* id = &st;
  if (type == DT_LNK || type == DT_UNKNOWN) {
    // The entry itself first: only a link needs a second look, at what it
    // names (a dangling one is taken as it is).
    if (fstatat(find.folder_fd, host, &own, AT_SYMLINK_NOFOLLOW) != 0) return false;
    id = &own;
    if (!S_ISLNK(own.st_mode) || fstatat(find.folder_fd, host, &st, 0) != 0) st = own;
  } else if (!dos_detail::stat_entry_at(find.folder_fd, host, &st)) {
    return false;
  }
  if (out == nullptr) return true;
  out->size = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  pack_stamp(static_cast<int64_t>(st.st_mtime), &out->date, &out->time);
  out->attrib = dos_detail::attributes_of(st, find.folder_fd, host);
  out->dev = static_cast<uint64_t>(id->st_dev);
  out->ino = static_cast<uint64_t>(id->st_ino);
  return true;
}

}  // namespace

namespace {

// The next entry that matches, from where the search stood; false when
// none is left. The search then stands past it.
bool next_hit(DosFind* find, char (&dos)[13], const char** host, uint32_t* host_at, unsigned* type) {
  if (!find->listing || find->hits.empty()) return false;
  dos_detail::FolderCursor c(*find->listing, find->next_at, find->next, find->next_alias);
  while (!c.done() && !find->hits[c.index()]) c.next();
  if (c.done()) {
    // Every match was given: the marks are done with, while the search may
    // stay open for dos_find_entry.
    std::vector<bool>().swap(find->hits);
    return false;
  }
  c.dos(dos);
  *host = c.host();
  *host_at = c.host_at();
  *type = c.type();
  c.next();
  find->next_at = c.at();
  find->next = c.index();
  find->next_alias = c.alias();
  return true;
}

}  // namespace

bool dos_find_next(DosFind* find, DosFindResult* out) {
  if (find == nullptr) return false;
  char dos[13];
  const char* host;
  uint32_t host_at;
  unsigned type;
  while (next_hit(find, dos, &host, &host_at, &type)) {
    // Gone since find first: passed over, as if it had not been there.
    if (!look_at_entry(*find, host, type, out)) continue;
    if (out != nullptr) {
      memcpy(out->name, dos, sizeof out->name);
      out->host.assign(host);
      out->host_at = host_at;
    }
    return true;
  }
  return false;
}

bool dos_find_next_name(DosFind* find, DosFindResult* out) {
  const char* host;
  unsigned type;
  if (find == nullptr || !next_hit(find, out->name, &host, &out->host_at, &type)) return false;
  out->host.assign(host);
  out->size = 0;
  out->date = out->time = 0;
  out->attrib = 0;
  out->dev = out->ino = 0;
  return true;
}

size_t dos_find_count(const DosFind& find) { return find.hit_count; }

bool dos_find_entry(const DosFind& find, DosFindResult* out) {
  if (!find.listing || find.folder_fd < 0) return false;
  return look_at_entry(find, out->host.c_str(), DT_UNKNOWN, out);
}

std::shared_ptr<const std::string> dos_find_host_names(const DosFind& find) {
  return find.listing ? find.listing->names : nullptr;
}
