// What an extraction left in the work folder "@".
#pragma once

#include "state/globals.h"

// The DOS path of the one file in the folder; false when it holds none or
// more than one.
bool only_file_in(const char* dir, PathText* path);
// Deletes every file in the folder, so that it can be removed.
void empty_temp_dir(const char* dir);
