// Files chosen for one batched command, held by the host files they named
// when they were chosen: a move by an earlier batch renumbers the aliases
// of the folder, and a later batch must still name the same files.
#pragma once

#include <vector>

#include "dos/pinned.h"
#include "state/globals.h"

struct PinnedFiles {
  std::vector<DosPinned> pins;
  std::vector<PathText> chosen;  // the DOS path each had when chosen
  int count = 0;
};

// Pins the file at a DOS path; a path that names no file is skipped with a
// message.
void pin_file(PinnedFiles* files, const char* path);
// Pins every ordinary file of a folder.
void pin_folder_files(PinnedFiles* files, const char* dir);
// Runs prefix and the files' current DOS paths in batches, as the tagged
// batches are run; a file that is gone or replaced is skipped with a
// message, never replaced by another.
void run_pinned_batches(const char* prefix, const PinnedFiles& files);
// The one command line of prefix and every file's current DOS path; false
// when they do not all fit one line (or one is gone).
bool pinned_one_line(const char* prefix, const PinnedFiles& files, FixedText<130>* line);
