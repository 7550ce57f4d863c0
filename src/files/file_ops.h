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
void delete_files(TagTable& tags);
void change_directory();

// The files of a tagged batch, held by the host files that the listed names
// named before the first change: every delete or move in the folder
// renumbers its aliases.
struct TaggedFiles {
  std::vector<DosPinned> pins;  // one for each entry of the list
};
// Pins every tagged entry of the file list (ListDir and the entry's name).
void pin_tagged_files(const TagTable& tags, TaggedFiles* files);
// The DOS path that names entry i's file now; false when it is gone or its
// name now holds another file.
bool tagged_file_now(const TaggedFiles& files, int i, PathText* path);

// The prompt window's messages: room for a full path and the text around it.
using PromptText = FixedText<128>;

// 'y' at once when no normal file matches the destination; otherwise asks
// whether to overwrite it and returns the key (the scan code of an
// extended key).
char confirm_overwrite(WindowHandle w, const char* blank, PromptText* message,
                       const char* destination);
// The message on row 1 and " Overwrite it? (Y/N) " on row 2, in 0x4E.
void show_overwrite_question(WindowHandle w, const char* blank, const char* message);
void show_destination_error(WindowHandle w, const char* blank);
void show_copy_to_itself_error(WindowHandle w, const char* blank);
