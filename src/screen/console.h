// Console calls (1-based, column first) and the program's standard output.
#pragma once

#include <cstdint>
#include <string>

void console_locate(int col, int row);
// Blanks from the cursor to the end of its row in the console attribute.
void console_clear_to_eol();
// Colour 0-7 into bits 4-6 of the console attribute; the other bits kept.
void console_set_background(int colour);
// A rectangle to a buffer of two bytes a cell (character, attribute), row
// by row, and back.
void screen_copy_out(int left, int top, int right, int bottom, uint8_t* buffer);
void screen_copy_in(int left, int top, int right, int bottom, const uint8_t* buffer);

// Standard output of the program: text written while full-screen mode is
// on waits until it ends.
void console_write(const char* text);
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_flush();
// A message of an end after a failure: on standard error, on the normal
// screen (full-screen mode ends first). Captured output records it too.
void console_error_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What the mode sequence ESC [ = 3 h asked of the ANSI driver, a clean text
// console: full-screen mode ends, and what follows appears on the terminal's
// normal screen on a fresh line. Captured output records the sequence.
void console_text_mode();

// Tests: all standard output goes to the sink instead (nullptr: stdout).
void console_capture(std::string* sink);
// Tests: the console attribute back to 7.
void console_reset();
