// The window kit: bordered windows that save the screen beneath them,
// text at window positions, border characters and the cursor.
// Window coordinates are 0-based, row first, relative to the interior;
// row and column -1 are the border.
#pragma once

// 0 means the open failed.
using WindowHandle = int;

// The video page of every window: a terminal has one screen and no pages,
// so the page is taken and not used.
constexpr int kVideoPage = 0;

// Saves the (width + 2) x (height + 2) rectangle at the screen row and
// column with the cursor, draws the border in the current border
// characters and the border attribute, clears the interior in the text
// attribute and hides the cursor.
WindowHandle wn_create(int page, int row, int col, int width, int height, int attr, int battr);
// wn_create on the video page; a window that cannot be opened ends the
// program with status 1, as every screen of MIVO needs its window.
WindowHandle open_window(int row, int col, int width, int height, int attr, int battr);
// Puts back what the window covered and the cursor of the moment it opened.
void wn_close(WindowHandle w);
// Saves as wn_create does and draws nothing.
WindowHandle wn_saveregion(int page, int row, int col, int width, int height);
void wn_restore(WindowHandle w);

// Text at window row and column, in the window's attribute or the given one;
// no wrapping, clipped to the window with its border (what lies beyond is
// never written, so closing the window leaves nothing behind).
void wn_puts(WindowHandle w, int row, int col, const char* text);
void wn_putsa(WindowHandle w, int row, int col, const char* text, int attr);
void wn_color(WindowHandle w, int attr, int battr);
void wn_locate(WindowHandle w, int row, int col);
// 1: the hardware cursor follows the window's cursor; 0: it does not.
void wn_sync(WindowHandle w, int on);
// Centred on the top border; nothing when longer than width + 2.
void wn_titlea(WindowHandle w, const char* text, int attr);
// Border characters of windows opened later.
void wn_boxchars(int ul, int ur, int horizontal, int vertical, int ll, int lr);

// Tests: after n more successful opens, wn_create and wn_saveregion fail
// (as when no memory is left); a negative n never fails.
void wn_fail_after(int n);
// Tests: closes every window without restoring and puts back the defaults.
void wn_reset();
