// Start-up, the command loop and the end of the program.
#pragma once

#include "state/globals.h"

// The whole program: start-up, the outermost loop; ends only by
// ProgramExit.
void mivo_start(int argc, char** argv);
void read_start_dir(PathText* buf);
void command_step(TagTable& tags);
void extended_key_step(int scan_code, TagTable& tags);
[[noreturn]] void quit_shell();
