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
#include "dos/work_folder.h"
#include "dos/signal_cleanup.h"

