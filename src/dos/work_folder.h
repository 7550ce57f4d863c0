// A work folder private to one run.
#pragma once

#include "dos/fixed_text.h"

// A work folder private to this run (mode 0700, "@" and seven characters
// no one can foresee): below the DOS folder where that can be written and
// the path fits, else below the user's temporary folder ($TMPDIR, else
// /tmp) as a drive reaches it. Its DOS path goes to out, and it is
// registered as scratch in *slot. False, with nothing made, when no drive
// reaches a folder that can be written.
bool dos_make_work_folder(const char* dos_dir, PathText* out, int* slot);
