// Testing archives with MIVO's own decoder: one archive by its open file,
// and `mivo --test PATH...` over files and folders.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "arc/arc_verdict.h"

// Tests the archive open as handle (read from its start, whatever its name).
ArcVerdict test_archive_handle(int handle);

// The archives that a command-line path names: a file is itself, whatever
// its name; a folder gives its ordinary files that are named *.ARC or *.ARK
// or hold an archive whatever their names, in the order of their DOS names.
// False, with why, when the path cannot be read.
bool archives_in_path(const std::string& path, std::vector<std::string>* archives, std::string* why);

// `mivo --test PATH...`: one line per archive on out, "PATH: verdict", then
// a line of counts; failures to read on err. Returns the exit status: 0
// when every archive is whole, 1 when one is not or cannot be read, 2 for
// no path at all.
int test_archives_command(int count, char** paths, FILE* out, FILE* err);
