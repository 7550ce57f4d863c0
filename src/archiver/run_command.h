// Running external programs through the command interpreter.
#pragma once

#include <cstdint>

#include "state/globals.h"

// The longest line the command tail of the interpreter can carry.
constexpr int kCommandLineMax = 123;

// Hands the line to COMSPEC ("/c" and the line) and waits. -1 when COMSPEC
// is not set or the line is longer than 123 characters; 0 otherwise. A
// command that ends with a status other than 0 leaves its output on the
// normal screen with a line that says so, until a key is pressed.
int16_t run_command(const char* line);
// As run_command, and true only when the command ran and ended with status
// 0: what a later step builds on (the files an extraction left) is used
// only after an extraction that ended well.
bool run_command_ok(const char* line);
// The mode sequence ESC [ = 3 h: a clean text console (the normal screen).
void reset_text_mode();
// Runs the tagged entries in batches; no line passes 123 characters.
// The files of the file list as paths, " dir\name" each:
void run_tagged_path_batches(TagTable& tags, const char* prefix, const char* dir);
// The entries of the active list by their names, " name" each (a member
// as entry_word names it). True when every batch ran and ended with
// status 0 and no tagged name was left out; with stop_at_failure the
// batches after one that failed are not run.
bool run_tagged_name_batches(TagTable& tags, const char* prefix, bool stop_at_failure = false);
// Makes the work folder of one operation, private to this run, below the
// folder of the text or, where that cannot be written, below the user's
// temporary folder, and puts its path in the text. False, with the error
// shown, when no folder can be written.
bool make_temp_dir(PathText* dir);
// Removes the folder, or ends the program.
void remove_temp_dir(const char* dir);
