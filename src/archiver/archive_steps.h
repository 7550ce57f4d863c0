// Steps that the archive operations share.
#pragma once

#include "dos/fixed_text.h"
#include "screen/line_input.h"
#include "screen/window.h"
#include "state/globals.h"

// Big enough for any line the operations build from their 80-character
// paths; run_command refuses what the interpreter could not take.
using CommandText = FixedText<256>;

// The name of entry i of the active list: a file's name up to its first
// blank, a member's whole 12-character field without its trailing blanks
// (a member may be called "A B.TXT").
FixedText<13> entry_name(int i);
// The name of entry i of the file list, whichever list is active: the
// source picker's files are still added once its loop has ended.
FixedText<13> file_entry_name(int i);
// The name of the highlighted entry of the active list.
FixedText<13> highlighted_name();

// A name as one word of a command line: inside double quotes when it holds
// a blank or a quote (a quote doubled), as mivo-cmd splits its words.
// Empty for a name longer than a path, which no caller has.
using CommandWord = FixedText<2 * kDosPathMax + 3>;
CommandWord command_word(const char* name);

// Entry i of the active list as one word of a command line. A member
// whose name another member of the archive shares (in any case) goes by
// its place, NAME:N, so that the tools take that member and no other; so
// does one whose name would itself read as NAME:N, and one without a name
// (":N").
CommandWord entry_word(int i);

// The message for a member that may not be extracted; true when refused.
bool refuse_member(const char* name);
// Untags the tagged members that may not be extracted, with the message for
// the first of them.
void untag_refused_members(TagTable* tags);

// An archive that the user may not write is not rewritten: the message,
// and true.
bool refuse_read_only_archive(const char* archive);

// The error style of the archive operations on the bottom row: attribute
// 0x4E, the tone and a pause of 2.3 seconds; the row is put back after.
void show_error(const char* text);

// The saving run: the whole screen kept and the mode sequence written, then
// the screen put back.
WindowHandle begin_saving_run();
void end_saving_run(WindowHandle saved);

// The error tone of a refused path.
void refuse_path();

// The prompt window of the archive operations: the title centred on its
// top border, two lines that say what to type, and an answer of at most
// length characters. The window is closed again before it returns.
LineInput ask_in_prompt_window(const char* title, const char* what, const char* of_what, int length);
