// Path analysis shared by every typed path, and the small path helpers.
#pragma once

#include "state/globals.h"

// What a typed path names.
struct SourcePath {
  PathText path;    // drive, folder and mask or archive: C:\UTIL\*.ARC
  PathText folder;  // the path up to its last backslash: C:\UTIL
  InitialMode kind;
};

// Analyses an upper-case path relative to ListDir; changes no state. False
// when the result would not fit its buffer.
bool analyse_source_path(const char* path, SourcePath* out);

// Moves the program to what the path names: SourceSpec, ListDir and
// ShellState.initial_mode. False when it does not fit: then SourceSpec and
// ListDir are unchanged and initial_mode is NothingMatched.
bool resolve_source_spec(const char* path);

// Does an ordinary file (find first with attribute 0) match the pattern?
bool matches_ordinary_file(const char* search_spec);

// The line up to its first blank (at most 12 characters): the name of a
// file list line.
FixedText<13> take_entry_name(const char* line);

// Joins a directory and a name with one backslash, none added when the
// directory already ends with one. False when it does not fit.
bool join_path(PathText* out, const char* dir, const char* name);

// The part after the last backslash.
const char* path_file_name(const char* path);
// Cuts the text at its last backslash (the backslash goes too).
void cut_at_last_backslash(PathText* path);
// A directory holding a wildcard is taken as its drive.
void cut_to_drive_if_wild(PathText* dir);
