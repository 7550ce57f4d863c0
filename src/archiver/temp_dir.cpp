#include "archiver/run_command.h"
#include "dos/dos.h"
#include "screen/console.h"

void make_temp_dir(PathText* dir) {
  FixedText<kDosPathMax + 4> full;
  full.format("%s\\@", dir->c_str());
  if (dir->assign(full.c_str()) && dos_mkdir(dir->c_str())) {
    dos_remove_on_signal(dir->c_str());
    return;
  }
  reset_text_mode();
  console_printf("* ERROR * UNABLE TO CREATE SUBDIRECTORY %s!\n", full.c_str());
  dos_exit(0);
}

void remove_temp_dir(const char* dir) {
  if (dos_rmdir(dir)) {
    dos_remove_on_signal(nullptr);
    return;
  }
  reset_text_mode();
  console_printf("* ERROR * UNABLE TO REMOVE SUBDIRECTORY %s!\n", dir);
  dos_exit(0);
}
