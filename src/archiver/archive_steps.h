// Steps that the archive operations share.
#pragma once

#include "screen/window.h"
#include "state/globals.h"

// Big enough for any line the operations build from their 80-character
// paths; run_command refuses what the interpreter could not take.
using CommandText = FixedText<256>;

// The prompt window, or the end of the program with status 1.
WindowHandle open_prompt_window(int row, int col, int width, int height, int attr, int battr);

// The name of the highlighted entry of the active list.
FixedText<13> highlighted_name();

// The saving run: the whole screen kept and the mode sequence written, then
// the screen put back.
WindowHandle begin_saving_run();
void end_saving_run(WindowHandle saved);

// Every flag of the list's entries cleared and the count 0.
void clear_tags(TagTable& tags);

// A directory holding a wildcard is taken as its drive.
void cut_to_drive_if_wild(PathText* dir);

// The error tone of a refused path.
void refuse_path();
