/*
 * Clears, hides the cursor and scrolls by writing straight into Video. Both scrolls first clip
 * their rectangle to the screen, then move whole rows within it and blank the rows that were
 * freed. Cells outside the clipped rectangle are not touched.
 */
#include "screen/direct.h"

#include <algorithm>

#include "screen/video.h"

namespace {

struct Rect {
  int top, left, bottom, right;
};

// A rectangle wholly off the screen comes out with top above bottom or left above right, which the
// callers take as empty. Rows -3 to 30 become 0 to 24.
Rect clip(int top, int left, int bottom, int right) {
  return Rect{std::max(top, 0), std::max(left, 0), std::min(bottom, kScreenRows - 1),
              std::min(right, kScreenCols - 1)};
}

void blank_row(const Rect& r, int row, int attr) {
  for (int c = r.left; c <= r.right; ++c) Video.cells[row][c] = Cell{' ', static_cast<uint8_t>(attr)};
}

void copy_row(const Rect& r, int from, int to) {
  for (int c = r.left; c <= r.right; ++c) Video.cells[to][c] = Video.cells[from][c];
}

}  // namespace

void screen_clear(int attr) {
  for (auto& row : Video.cells)
    for (Cell& c : row) c = Cell{' ', static_cast<uint8_t>(attr)};
}

void cursor_off() {
  Video.cursor_row = kScreenRows;
  Video.cursor_col = kScreenCols;
}

// As the BIOS scroll: a count of 0, or one at least the rectangle's
// height, blanks the whole rectangle.
void scroll_rows_up(int rows, int top, int left, int bottom, int right, int attr) {
  Rect r = clip(top, left, bottom, right);
  if (r.top > r.bottom || r.left > r.right) return;
  int height = r.bottom - r.top + 1;
  if (rows <= 0 || rows > height) rows = height;
  // Runs downward so each row is read before it is overwritten: for rows 1-4 and a count of 1, 2
  // goes to 1, 3 to 2, 4 to 3, and row 4 is blanked.
  for (int row = r.top; row <= r.bottom - rows; ++row) copy_row(r, row + rows, row);
  for (int row = r.bottom - rows + 1; row <= r.bottom; ++row) blank_row(r, row, attr);
}

void scroll_rows_down(int rows, int top, int left, int bottom, int right, int attr) {
  Rect r = clip(top, left, bottom, right);
  if (r.top > r.bottom || r.left > r.right) return;
  int height = r.bottom - r.top + 1;
  if (rows <= 0 || rows > height) rows = height;
  // Runs upward for the same reason; going down would repeat the top rows.
  for (int row = r.bottom; row >= r.top + rows; --row) copy_row(r, row - rows, row);
  for (int row = r.top; row < r.top + rows; ++row) blank_row(r, row, attr);
}
