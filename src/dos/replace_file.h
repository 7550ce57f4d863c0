// Files replaced whole or not at all, and moves by one rename.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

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
  bool batched = false;   // held by a batch until it is committed
  bool unnamed = false;   // a batch's new file without a name until its link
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

// New files put in place together (a tagged copy), with the safety of
// dos_new_file_commit but the disk waited for once per batch rather than
// twice per file: each new file is written without a name (or where the
// file system cannot, and over an old file, in a private scratch folder
// beside its target, registered once as scratch) and held open;
// dos_new_batch_commit starts the write-back of all of them, flushes each
// (the first commits the journal, the rest run side by side), renames
// or links them into place and syncs each folder once. A crash or a stop leaves every target old and
// whole or new and whole. A file written in place is committed at once.
struct DosNewBatch {
  struct Held {
    DosNewFile file;
    int id;
    bool replace;
  };
  struct Scratch {
    std::string folder;  // host folder of the targets
    std::string path;    // the scratch folder inside it
    int slot;            // its slot in the scratch registry
    int next;            // number of the next temporary file
  };
  std::vector<Held> held;
  std::vector<int> done;  // ids of the files committed when taken
  std::vector<Scratch> scratch;
  std::unordered_set<std::string> names;  // held targets, case folded
  DosNewBatch() = default;
  DosNewBatch(const DosNewBatch&) = delete;
  DosNewBatch& operator=(const DosNewBatch&) = delete;
  // Discards what is held and removes the scratch folders.
  ~DosNewBatch();
};
// How a held file ended: error 0 when it took its name, else the errno.
struct DosHeldResult {
  int id;
  int error;
};
// dos_new_file_at for a file of the batch.
bool dos_new_file_in_batch(DosNewBatch* batch, const DosTarget& target, int like_handle, DosNewFile* file);
// Takes the written file (stamped first) under the caller's id; without
// replace, or where the target was not there when the file was begun, a
// file that meanwhile took the target's name is not replaced.
// A file that is not the batch's (written in place) is committed now:
// false when that fails.
bool dos_new_batch_hold(DosNewBatch* batch, DosNewFile* file, int id, bool replace);
// True when the batch should be committed before another file is held.
bool dos_new_batch_full(const DosNewBatch& batch);
// True when a held file is to take this target's name, in any case (a
// file system that folds case would make them one file).
bool dos_new_batch_holds(const DosNewBatch& batch, const DosTarget& target);
// Puts every held file in place; one result for each file taken since
// the last commit (those committed when taken first).
std::vector<DosHeldResult> dos_new_batch_commit(DosNewBatch* batch);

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
