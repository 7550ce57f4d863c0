// Files replaced whole or not at all, and moves by one rename.
#pragma once

#include <cstdint>
#include <string>

#include "dos/pinned.h"
#include "dos/target.h"

// A new file written beside the one it is to replace (a hidden temporary
// file in the same folder), put in its place by one rename() only when it
// is complete, so that a failure at any point leaves the old file as it was.
// A copy over a file that other names share, or in a folder the user may
// not write, is written into that file itself, once its space is reserved.
// The failures set errno.
struct DosNewFile {
  int handle = -1;        // for dos_write and dos_copy_bytes
  std::string temp;       // host path of the temporary file; empty in place
  std::string target;     // host path it is to take (a link's own target)
  int scratch = -1;       // its slot in the scratch registry while it is one
  bool in_place = false;  // the old file itself is being written
  bool stamped = false;   // the time of last change it is to have
  int64_t stamp_sec = 0;
  long stamp_nsec = 0;
};
// Opens the temporary file for the path; false where DOS refuses to write
// it: a missing folder, an invalid name, a read-only file, a folder, a
// device. An existing file lends the new one its owner, group and mode
// where the user may give them; a file system that keeps none is no error.
bool dos_new_file(const char* path, DosNewFile* file);
// The same for a target that the file open at like_handle is copied to: a
// new file gets its permission bits, and an existing one that must be
// written in place has the space for all of its bytes reserved first.
bool dos_new_file_at(const DosTarget& target, int like_handle, DosNewFile* file);
// Flushes the new file to the disk, closes it and renames it over the path
// (written in place: cuts it where the writing ended); false, with the
// temporary file removed, when any of that fails.
bool dos_new_file_commit(DosNewFile* file);
// The time of last change (Unix seconds and nanoseconds) that the file is
// to have once committed. A time that the file system cannot keep is no
// failure of the commit.
void dos_new_file_stamp(DosNewFile* file, int64_t seconds, long nanoseconds);
// Closes and removes the temporary file (nothing when there is none).
void dos_new_file_discard(DosNewFile* file);

enum DosMoveResult { kDosMoved, kDosMoveFailed, kDosMoveOtherFileSystem };
// Moves a file within one drive by one rename(). With replace, an ordinary
// file that the user may write at `to` is replaced by that same rename;
// without, any entry at `to` makes it fail. kDosMoveOtherFileSystem when
// `to` lies on another mounted file system of the drive: the caller copies
// and deletes, as between drives.
DosMoveResult dos_move(const char* from, const char* to, bool replace);
// The same for a pinned file and a target (the caller has checked that
// both lie on one drive); kDosMoveFailed when the pin no longer holds.
DosMoveResult dos_move_pinned(const DosPinned& from, const DosTarget& to, bool replace);
