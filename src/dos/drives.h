// The drive map: which host folder each DOS drive letter stands for, and
// each drive's current directory.
#pragma once

#include <string>

#include "dos/fixed_text.h"

// Reads MIVO_DRIVES (default "C=/") and the host's working directory.
// Returns false with a message for the user when the map is malformed or
// the working directory lies inside no mapped drive.
bool dos_init_drives(std::string* error);

// Maps drives explicitly (tests): entries "C=/tmp/x;D=/tmp/y", and the
// host folder that is the working directory (may be empty: all at root).
bool dos_set_drives(const char* map, const char* host_cwd, std::string* error);

// Drive numbers: 0 = A, 1 = B, 2 = C ...
bool dos_drive_valid(int drive);
int dos_current_drive();
// The current directory of the drive, without drive and leading backslash:
// "" at the root, "UTIL\SUB" elsewhere. False for an invalid drive.
bool dos_current_dir(int drive, PathText* dir);
