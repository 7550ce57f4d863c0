// Video memory: the 80 x 25 text screen as cells of a code page 437 byte
// and a PC attribute, and the hardware cursor. Every screen call reads and
// writes only this array; the terminal renderer copies it out.
#pragma once

#include <cstdint>
#include <string>

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

struct Cell {
  uint8_t ch;
  uint8_t attr;
};

struct VideoMemory {
  Cell cells[kScreenRows][kScreenCols];
  // The hardware cursor; a position off the screen (row 25) hides it.
  int cursor_row;
  int cursor_col;
};

extern VideoMemory Video;

// Writes one cell; positions outside the screen are ignored.
void video_put(int row, int col, uint8_t ch, uint8_t attr);
// Blanks every cell in attribute 7 and homes the cursor (a fresh screen).
void video_reset();

// For tests and the renderer: the characters of a row (80 bytes), a part
// of a row, and the attribute of a cell.
std::string video_row_text(int row);
std::string video_text(int row, int col, int length);
uint8_t video_attr(int row, int col);
