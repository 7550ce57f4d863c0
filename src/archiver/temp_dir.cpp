/*
 * Makes, inspects, empties and removes the work folder of an archive operation. The scratch slot
 * kept from make_temp_dir is what remove_temp_dir forgets once the folder is gone. Removal expects
 * an empty folder, so empty_temp_dir or the operation itself must clear it first; a folder that
 * will not go ends the program.
 */
#include <cerrno>

#include "archiver/archive_steps.h"
#include "archiver/run_command.h"
#include "archiver/work_folder.h"
#include "dos/attributes.h"
#include "dos/error_words.h"
#include "dos/exit.h"
#include "dos/files.h"
#include "dos/find.h"
#include "dos/scratch.h"
#include "dos/work_folder.h"
#include "screen/console.h"
#include "state/paths.h"

namespace {

constexpr uint8_t kAnyFile = kAttrHidden | kAttrSystem;

// The scratch slot of the work folder of the operation under way; one
// operation has one work folder at a time.
int work_folder_slot = -1;

}  // namespace

bool make_temp_dir(PathText* dir) {
  PathText made;
  int slot = -1;
  if (!dos_make_work_folder(dir->c_str(), &made, &slot)) {
    dos_scratch_remove(slot);
    show_error(" * NO FOLDER CAN BE WRITTEN FOR THE WORK FILES * ");
    return false;
  }
  *dir = made;
  work_folder_slot = slot;
  return true;
}

void remove_temp_dir(const char* dir) {
  // Cleared so that the reason shown below cannot be left over from an earlier call.
  errno = 0;
  if (dos_rmdir(dir)) {
    dos_scratch_forget(work_folder_slot);
    work_folder_slot = -1;
    return;
  }
  // Saved before the screen is reset, as those calls may change errno.
  const int why = errno;
  reset_text_mode();
  console_error_printf("* ERROR * UNABLE TO REMOVE SUBDIRECTORY %s! (%s)\n", dir, dos_error_words(why).c_str());
  dos_exit(kFatalStatus);
}

bool only_file_in(const char* dir, PathText* path) {
  PathText pattern;
  DosFind find;
  DosFindResult found;
  if (!join_path(&pattern, dir, "*.*") || !dos_find_first(pattern.c_str(), kAnyFile, &find, &found)) return false;
  DosFindResult second;
  // A second match means the folder holds more than one file, so no single path can be given.
  if (dos_find_next(&find, &second)) return false;
  return join_path(path, dir, found.name);
}

void empty_temp_dir(const char* dir) {
  PathText pattern;
  DosFind find;
  DosFindResult found;
  if (!join_path(&pattern, dir, "*.*")) return;
  for (bool more = dos_find_first(pattern.c_str(), kAnyFile, &find, &found); more; more = dos_find_next(&find, &found)) {
    PathText path;
    if (join_path(&path, dir, found.name)) dos_delete(path.c_str());
  }
}
