// File management: copy, move and rename, the file copy, delete, and the
// change of drive and path.
#pragma once

#include <cstdint>
#include <vector>

#include "dos/dos.h"

#include "state/fixed_text.h"
#include "state/globals.h"

void copy_move_files(int scan_code, TagTable& tags);
// 0 for a finished copy, -1 when the destination cannot be opened.
int16_t copy_file(const char* source, const char* destination);
// The same for the pinned source file (source_path names it in the
// messages) and the host file that the copy is to become.
int16_t copy_pinned_file(const DosPinned& source, const char* source_path, const DosTarget& destination);
void delete_files(TagTable& tags);
void change_directory();

// The prompt window's messages: room for a full path and the text around it.
using PromptText = FixedText<128>;

// 'y' at once when the destination is no file that would be replaced (a
// hidden one counts); otherwise asks whether to overwrite it, by the DOS
// path that names it, and returns the key (the scan code of an extended
// key).
char confirm_overwrite(WindowHandle w, const char* blank, PromptText* message,
                       const DosTarget& destination);
// The message on row 1 and " Overwrite it? (Y/N) " on row 2, in 0x4E.
void show_overwrite_question(WindowHandle w, const char* blank, const char* message);
void show_destination_error(WindowHandle w, const char* blank);
void show_copy_to_itself_error(WindowHandle w, const char* blank);
