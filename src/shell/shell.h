// Start-up, the command loop and the end of the program.
#pragma once

#include <string>

#include "state/globals.h"

// The whole program: start-up, the outermost loop; ends only by
// ProgramExit.
void mivo_start(int argc, char** argv);
void read_start_dir(PathText* buf);
// Reads and dispatches one key; says what the loop that ran it does next.
StepResult command_step(TagTable& tags);
// Reads the archive named by SourceSpec, draws its member list (the bar on
// member bar_on) and runs its command loop until Esc leaves it.
void run_archive_list(int32_t bar_on = 0);
// The same for an archive already read into MemberTable.
void run_listed_archive(int32_t bar_on = 0);
StepResult extended_key_step(int scan_code, TagTable& tags);
[[noreturn]] void quit_shell();

// Set by quit_shell and by the r banner: a newline follows them on a
// terminal, where DOS would have put its prompt on a fresh line.
extern bool FarewellWritten;

// The note quit_shell adds in seconds 51 to 55, unscrambled.
const char* exit_note();

// The DOS form of a command-line argument for the path analysis: an
// argument that names an existing host file or folder, or holds a '/', is
// a host path and goes through the drive map (a wildcard last component is
// kept as typed), whatever the length of its names; any other, and the
// banner's "r", is copied as it stands for the DOS rules. False when it
// names no place on a drive or does not fit; why then holds the reason.
bool dos_form_of_argument(const char* arg, PathText* out, std::string* why = nullptr);
