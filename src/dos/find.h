// Directory search as DOS does it: find first and find next over a
// pattern, in the byte order of the host names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dos_detail {
struct FolderListing;
}

struct DosFindResult {
  char name[13];  // DOS 8.3 name
  uint64_t size;
  uint16_t date;  // packed DOS date
  uint16_t time;  // packed DOS time
  uint8_t attrib;
  // The entry itself, which the name is only a view of: its host name in
  // the folder and its identity (a link is the link itself).
  std::string host;
  uint64_t dev;
  uint64_t ino;
  // Where host starts in the search's names (dos_find_host_names).
  uint32_t host_at;
};

// Search state between find first and find next: the names that match,
// and the open folder in which find next reads the size, date and
// attributes of only the entries that are asked for.
struct DosFind {
  DosFind() = default;
  DosFind(const DosFind&) = delete;
  DosFind& operator=(const DosFind&) = delete;
  ~DosFind();
  std::shared_ptr<const dos_detail::FolderListing> listing;
  std::vector<bool> hits;  // by entry of the listing: it matches
  size_t hit_count = 0;
  // Where find next goes on in the listing: the offset of the entry, its
  // index and the next of the listing's aliases.
  size_t next_at = 0;
  uint32_t next = 0;
  size_t next_alias = 0;
  int folder_fd = -1;
  std::string folder;  // host folder searched, for dos_pin_found
};

// DOS find first: the pattern's folder is resolved, its final component
// matched as DOS matches (name and extension separately, * fills its field
// with ?). Attribute 0 finds ordinary files only (read-only ones included);
// the hidden, system and directory bits add those entries. Matches come in
// the byte order of their host names. False when nothing matches. An entry
// gone by the time find next reaches it is passed over; out may be nullptr
// (find next then only tells whether one more is there).
bool dos_find_first(const char* pattern, uint8_t attrib, DosFind* find, DosFindResult* out);
bool dos_find_next(DosFind* find, DosFindResult* out);
// For a list that takes every name first and looks at the entries later
// (a folder of tens of thousands of files, of which one page is shown):
// find next that gives only the DOS and host names, without looking at the
// entry (size, date, attributes and identity 0)...
bool dos_find_next_name(DosFind* find, DosFindResult* out);
// How many entries the search found in all.
size_t dos_find_count(const DosFind& find);
// ... and the rest of what find next gives, for the entry of out->host in
// the folder of the same search (which must still be open); false when the
// entry is gone.
bool dos_find_entry(const DosFind& find, DosFindResult* out);
// The host names of the search's folder in one buffer, each terminated,
// which host_at of every result points into; shared, so a list of the
// folder can keep them without a copy. nullptr before find first.
std::shared_ptr<const std::string> dos_find_host_names(const DosFind& find);

// Listings of folders are kept within one command only: the shell calls
// this when a new command begins; a program that ran and every change of
// the DOS layer's own call it too.
void dos_forget_folders();

// Does the DOS name match the DOS pattern (both upper case)?
bool dos_name_matches(const char* pattern, const char* name);
