/*
 * Draws bordered text windows straight into Video and puts back what they covered when they close.
 * Opening a window or region first saves the cells of its whole rectangle and the hardware cursor,
 * and returns a handle into open_windows; the other calls look that handle up and do nothing when
 * it is unknown. Overlapping windows must be closed in the reverse order of opening, since each
 * one restores the screen as it was when it opened.
 */
#include "screen/window.h"

#include <map>
#include <vector>

#include "dos/exit.h"
#include "screen/video.h"

namespace {

struct Window {
  int row, col, width, height;  // top-left corner of the border, interior size
  int attr, battr;
  int cur_row = 0, cur_col = 0;  // the window's own cursor, interior-relative
  bool sync = false;
  std::vector<Cell> saved;  // (width + 2) x (height + 2), row by row
  int saved_cursor_row = 0, saved_cursor_col = 0;
};

struct BoxChars {
  int ul, ur, horizontal, vertical, ll, lr;
};
constexpr BoxChars kDefaultBox = {0xC9, 0xBB, 0xCD, 0xBA, 0xC8, 0xBC};

// Handles are never reused, so a stale handle can never reach a newer window.
std::map<WindowHandle, Window> open_windows;
WindowHandle last_handle = 0;
BoxChars box = kDefaultBox;
// -1 sets no limit. After wn_fail_after(2) two opens succeed and later ones return 0, until the
// count is set again or wn_reset runs.
int opens_before_failure = -1;

// The pointer holds until its window is closed: opening or closing others does not move a map's
// entries. Handles start at 1, so 0 finds nothing.
Window* find(WindowHandle w) {
  auto it = open_windows.find(w);
  return it == open_windows.end() ? nullptr : &it->second;
}

// Returns 0 for a negative size, without using up the failure count. A size of 0 is allowed and
// still covers the 2 x 2 cells of the border.
WindowHandle open_saving(int row, int col, int width, int height) {
  if (width < 0 || height < 0) return 0;
  if (opens_before_failure == 0) return 0;
  if (opens_before_failure > 0) --opens_before_failure;
  Window win;
  win.row = row;
  win.col = col;
  win.width = width;
  win.height = height;
  win.attr = 7;
  win.battr = 7;
  win.saved.reserve(static_cast<size_t>(width + 2) * static_cast<size_t>(height + 2));
  for (int r = row; r < row + height + 2; ++r)
    for (int c = col; c < col + width + 2; ++c) {
      // Cells off the screen get a filler, so that saved has an entry for each position and
      // put_back can walk it with one running index.
      bool on = r >= 0 && r < kScreenRows && c >= 0 && c < kScreenCols;
      win.saved.push_back(on ? Video.cells[r][c] : Cell{' ', 7});
    }
  win.saved_cursor_row = Video.cursor_row;
  win.saved_cursor_col = Video.cursor_col;
  WindowHandle h = ++last_handle;
  open_windows.emplace(h, std::move(win));
  return h;
}

// Visits the cells in the order open_saving stored them; video_put drops the fillers. The entry is
// erased last because win refers into it.
void put_back(WindowHandle w) {
  auto it = open_windows.find(w);
  if (it == open_windows.end()) return;
  const Window& win = it->second;
  size_t i = 0;
  for (int r = win.row; r < win.row + win.height + 2; ++r)
    for (int c = win.col; c < win.col + win.width + 2; ++c, ++i)
      video_put(r, c, win.saved[i].ch, win.saved[i].attr);
  Video.cursor_row = win.saved_cursor_row;
  Video.cursor_col = win.saved_cursor_col;
  open_windows.erase(it);
}

void move_hardware_cursor(const Window& win) {
  // The 1 steps over the border: in a window at row 5, column 10, interior (0, 0) is screen (6,
  // 11).
  Video.cursor_row = win.row + 1 + win.cur_row;
  Video.cursor_col = win.col + 1 + win.cur_col;
}

// Only what lies within the window's rectangle, border included, is
// written: closing the window puts back that rectangle and nothing else.
void write_text(Window* win, int row, int col, const char* text, int attr) {
  int screen_row = win->row + 1 + row;
  int screen_col = win->col + 1 + col;
  bool row_inside = row >= -1 && row <= win->height;
  int n = 0;
  for (; text[n] != '\0'; ++n) {
    // Offsets -1 and width are the border columns. With width 10, "abcd" at column 8 puts a and b
    // inside and c on the border, and drops d.
    if (row_inside && col + n >= -1 && col + n <= win->width)
      video_put(screen_row, screen_col + n, static_cast<uint8_t>(text[n]), static_cast<uint8_t>(attr));
  }
  win->cur_row = row;
  // Clipped characters count too: in that example the cursor column becomes 12.
  win->cur_col = col + n;
  if (win->sync) move_hardware_cursor(*win);
}

}  // namespace

WindowHandle wn_create(int /*page: the terminal has one*/, int row, int col, int width, int height, int attr,
                       int battr) {
  // The save must come before any drawing, or closing would put back the window's own border.
  WindowHandle h = open_saving(row, col, width, height);
  if (h == 0) return 0;
  Window& win = open_windows.at(h);
  win.attr = attr;
  win.battr = battr;
  uint8_t b = static_cast<uint8_t>(battr);
  int bottom = row + height + 1;
  int right = col + width + 1;
  video_put(row, col, static_cast<uint8_t>(box.ul), b);
  video_put(row, right, static_cast<uint8_t>(box.ur), b);
  video_put(bottom, col, static_cast<uint8_t>(box.ll), b);
  video_put(bottom, right, static_cast<uint8_t>(box.lr), b);
  for (int c = col + 1; c < right; ++c) {
    video_put(row, c, static_cast<uint8_t>(box.horizontal), b);
    video_put(bottom, c, static_cast<uint8_t>(box.horizontal), b);
  }
  for (int r = row + 1; r < bottom; ++r) {
    video_put(r, col, static_cast<uint8_t>(box.vertical), b);
    video_put(r, right, static_cast<uint8_t>(box.vertical), b);
    for (int c = col + 1; c < right; ++c) video_put(r, c, ' ', static_cast<uint8_t>(attr));
  }
  // Hides the cursor until wn_sync turns syncing on for a window; closing this one brings back the
  // saved position.
  Video.cursor_row = kScreenRows;
  Video.cursor_col = kScreenCols;
  return h;
}

void wn_close(WindowHandle w) { put_back(w); }

// Draws nothing and leaves the cursor alone.
WindowHandle wn_saveregion(int /*page: the terminal has one*/, int row, int col, int width, int height) {
  return open_saving(row, col, width, height);
}

void wn_restore(WindowHandle w) { put_back(w); }

void wn_puts(WindowHandle w, int row, int col, const char* text) {
  Window* win = find(w);
  if (win && text) write_text(win, row, col, text, win->attr);
}

void wn_putsa(WindowHandle w, int row, int col, const char* text, int attr) {
  Window* win = find(w);
  if (win && text) write_text(win, row, col, text, attr);
}

// Nothing is redrawn: text already shown keeps its attribute, and later wn_puts calls use the new
// attr.
void wn_color(WindowHandle w, int attr, int battr) {
  Window* win = find(w);
  if (!win) return;
  win->attr = attr;
  win->battr = battr;
}

void wn_locate(WindowHandle w, int row, int col) {
  Window* win = find(w);
  if (!win) return;
  win->cur_row = row;
  win->cur_col = col;
  if (win->sync) move_hardware_cursor(*win);
}

void wn_sync(WindowHandle w, int on) {
  Window* win = find(w);
  if (!win) return;
  // Switching on moves the hardware cursor at once; switching off leaves it where it is.
  win->sync = on != 0;
  if (win->sync) move_hardware_cursor(*win);
}

void wn_titlea(WindowHandle w, const char* text, int attr) {
  Window* win = find(w);
  if (!win || !text) return;
  int len = 0;
  while (text[len] != '\0') ++len;
  // A title may cover the corners too; a longer one is left out whole, not cut.
  if (len > win->width + 2) return;
  // For column 10, width 20 and 5 characters this gives 10 + 11 - 2 = 19.
  int col = win->col + (win->width + 2) / 2 - len / 2;
  for (int i = 0; i < len; ++i)
    video_put(win->row, col + i, static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attr));
}

// Only windows created afterwards use the new characters.
void wn_boxchars(int ul, int ur, int horizontal, int vertical, int ll, int lr) {
  box = BoxChars{ul, ur, horizontal, vertical, ll, lr};
}

void wn_fail_after(int n) { opens_before_failure = n; }

void wn_reset() {
  // The covered cells are not put back. last_handle keeps counting, so handles from before the
  // reset stay unknown.
  open_windows.clear();
  box = kDefaultBox;
  opens_before_failure = -1;
}

WindowHandle open_window(int row, int col, int width, int height, int attr, int battr) {
  const WindowHandle w = wn_create(kVideoPage, row, col, width, height, attr, battr);
  // Ends the program when the window cannot be opened, so callers need not test for 0.
  if (w == 0) dos_exit(1);
  return w;
}
