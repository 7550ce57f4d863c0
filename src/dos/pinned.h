// Files held by the host file that their DOS name named when chosen.
#pragma once

#include <cstdint>
#include <string>

#include "dos/fixed_text.h"

// A file chosen by its DOS name, held by the host file it named then, so
// that an operation on several files acts on exactly those even when an
// earlier change renumbers the aliases of the folder.
struct DosPinned {
  std::string host;  // host path of the entry (a link is the link itself)
  uint64_t dev = 0;
  uint64_t ino = 0;
};
// False when the path names no existing entry.
bool dos_pin(const char* path, DosPinned* pin);
// The pin of an entry that a search found, from what the search recorded
// (its folder, host name and identity), never from a name looked up later.
DosPinned dos_pin_found(const std::string& folder, const std::string& host_name, uint64_t dev, uint64_t ino);
// Is the entry still there, and still the same file?
bool dos_pinned_same(const DosPinned& pin);
// The DOS path that names the pinned entry now; false when it is gone or
// its name now holds another file, or the path does not fit.
bool dos_pinned_current(const DosPinned& pin, PathText* out);

// What the host says of a pinned entry, for the user to read: its host
// path, and of the file it is (through a link) the size, mode bits, owner,
// group and modification time; link_target is where a link points.
struct DosHostDetails {
  std::string path;
  std::string link_target;  // "" for no link
  uint64_t size = 0;
  unsigned mode = 0;  // st_mode: type and permission bits
  unsigned uid = 0, gid = 0;
  std::string owner, group;  // the names, else the numbers
  int64_t mtime = 0;         // seconds since 1970
};
// False when the entry is not there.
bool dos_host_details(const DosPinned& pin, DosHostDetails* out);

// Opens the pinned file for reading; -1 when it is gone or its name now
// holds another file.
int dos_open_pinned(const DosPinned& pin);
// Deletes the pinned file as dos_delete does; false when it is gone, holds
// another file, is read-only or its folder refuses.
bool dos_delete_pinned(const DosPinned& pin);
