// The archive operations: add from the file list, extract, view, print,
// delete members, add from archive mode.
#pragma once

#include "state/globals.h"

// One step of a command loop; the source picker runs the shell's own.
using CommandStep = StepResult (*)(TagTable& tags);

void archive_listed_files(TagTable& tags, char letter);
// Which members an extraction takes: every one (E), or the highlighted or
// the tagged ones (X).
enum class Extraction { All, Selected };
void extract_members(TagTable& tags, const char* title, Extraction which);
// E and X as the command loop calls them (titles built here).
void extract_all_command(TagTable& tags);
void extract_selected_command(TagTable& tags);
void view_member();
void print_members(TagTable& tags);
void delete_members(TagTable& tags);
void archive_picked_files(char letter, CommandStep step);
