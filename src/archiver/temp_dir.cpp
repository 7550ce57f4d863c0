#include "archiver/run_command.h"
#include "archiver/work_folder.h"
#include "dos/dos.h"
#include "screen/console.h"
#include "state/paths.h"

namespace {

constexpr uint8_t kAnyFile = kAttrHidden | kAttrSystem;

}  // namespace

void make_temp_dir(PathText* dir) {
  FixedText<kDosPathMax + 4> full;
  if (full.format("%s\\@", dir->c_str()) && dir->assign(full.c_str()) && dos_mkdir(dir->c_str())) {
    dos_remove_on_signal(dir->c_str());
    return;
  }
  reset_text_mode();
  console_printf("* ERROR * UNABLE TO CREATE SUBDIRECTORY %s!\n", full.c_str());
  dos_exit(kFatalStatus);
}

void remove_temp_dir(const char* dir) {
  if (dos_rmdir(dir)) {
    dos_remove_on_signal(nullptr);
    return;
  }
  reset_text_mode();
  console_printf("* ERROR * UNABLE TO REMOVE SUBDIRECTORY %s!\n", dir);
  dos_exit(kFatalStatus);
}

bool only_file_in(const char* dir, PathText* path) {
  PathText pattern;
  DosFind find;
  DosFindResult found;
  if (!join_path(&pattern, dir, "*.*") || !dos_find_first(pattern.c_str(), kAnyFile, &find, &found)) return false;
  DosFindResult second;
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
