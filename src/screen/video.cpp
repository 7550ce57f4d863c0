/*
 * Holds the single global screen image behind functions that share one bounds test, on_screen.
 * Code that indexes Video.cells directly has to check its own positions.
 */
#include "screen/video.h"

namespace {
VideoMemory fresh_video() {
  VideoMemory v;
  for (auto& row : v.cells)
    for (Cell& c : row) c = Cell{' ', 7};
  v.cursor_row = 0;
  v.cursor_col = 0;
  return v;
}

bool on_screen(int row, int col) { return row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols; }
}  // namespace

VideoMemory Video = fresh_video();

void video_put(int row, int col, uint8_t ch, uint8_t attr) {
  if (!on_screen(row, col)) return;
  Video.cells[row][col] = Cell{ch, attr};
}

void video_reset() { Video = fresh_video(); }

std::string video_row_text(int row) { return video_text(row, 0, kScreenCols); }

std::string video_text(int row, int col, int length) {
  std::string s;
  // Off-screen positions are skipped, not padded, so the result can be shorter than length: row
  // 24, column 79, length 5 gives one byte.
  for (int i = 0; i < length; ++i)
    if (on_screen(row, col + i)) s += static_cast<char>(Video.cells[row][col + i].ch);
  return s;
}

uint8_t video_attr(int row, int col) { return on_screen(row, col) ? Video.cells[row][col].attr : 0; }
