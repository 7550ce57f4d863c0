// File management: copy, move and rename, the file copy, delete, and the
// change of drive and path.
#pragma once

#include <cstdint>
#include <vector>

#include "dos/fixed_text.h"
#include "dos/pinned.h"
#include "dos/replace_file.h"
#include "dos/target.h"
#include "state/globals.h"

void copy_move_files(int scan_code, TagTable& tags);
// How a copy ended. The copy never ends the program: the caller says why
// it failed.
enum : int16_t {
  kCopyDone = 0,
  kCopyNoDestination = -1,  // the destination cannot be opened
  kCopyUnreadable = -2,     // the source cannot be opened or read
  kCopyUnwritten = -3,      // the bytes could not all be written (a full disk)
};
int16_t copy_file(const char* source, const char* destination);
// The same for the pinned source file and the host file that the copy is
// to become; *error, when given, holds the reason of a failure (errno).
int16_t copy_pinned_file(const DosPinned& source, const DosTarget& destination, int* error);
// The same into a batch, under the caller's id: kCopyDone when the copy is
// held, and it takes its name when the batch is committed (a copy written
// in place, at once). Without replace, a file that took the name meanwhile
// is not replaced.
int16_t copy_pinned_file_held(const DosPinned& source, const DosTarget& destination, DosNewBatch* batch, int id,
                              bool replace, int* error);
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
