// The host as DOS: drives, 8.3 names, directory search, file handles,
// the time of day, the environment and the end of the program.
// Every path that comes in or goes out here is a DOS path (C:\UTIL\*.ARC);
// host paths never leave this layer except through dos_host_path.
#pragma once

#include <signal.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dos/fixed_text.h"
#include "dos/exit.h"
#include "dos/drives.h"
#include "dos/paths.h"
#include "dos/names.h"
#include "dos/attributes.h"
#include "dos/find.h"
#include "dos/pinned.h"
#include "dos/target.h"
#include "dos/files.h"
#include "dos/replace_file.h"
#include "dos/time.h"
#include "dos/environment.h"
#include "dos/error_words.h"
#include "dos/exec.h"
#include "dos/scratch.h"

// ---------------------------------------------------------------- work folders

// A work folder private to this run (mode 0700, "@" and seven characters
// no one can foresee): below the DOS folder where that can be written and
// the path fits, else below the user's temporary folder ($TMPDIR, else
// /tmp) as a drive reaches it. Its DOS path goes to out, and it is
// registered as scratch in *slot. False, with nothing made, when no drive
// reaches a folder that can be written.
bool dos_make_work_folder(const char* dos_dir, char* out, size_t size, int* slot);

// ---------------------------------------------------------------- signal cleanup

// From a signal handler: asks every child that MIVO started and has not
// yet waited for to stop (SIGTERM), waits until each has tidied up and
// ended (up to half a minute), and removes what the scratch registry
// holds. Async-signal-safe.
void dos_signal_cleanup();
