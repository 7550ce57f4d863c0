// File management: copy, move and rename, the file copy, delete, and the
// change of drive and path.
#pragma once

#include <cstdint>

#include "state/globals.h"

void copy_move_files(int scan_code, TagTable& tags);
// 0 for a finished copy, -1 when the destination cannot be opened.
int16_t copy_file(const char* source, const char* destination);
void delete_files(TagTable& tags);
void change_directory();
