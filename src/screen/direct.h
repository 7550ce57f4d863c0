// Direct screen calls, in 0-based inclusive screen coordinates.
#pragma once

// All 25 rows become blanks in the attribute; the cursor stays.
void screen_clear(int attr);
// Puts the hardware cursor at row 25, column 80: off the visible screen.
void cursor_off();
// Moves the rectangle's content by the rows; freed rows become blanks in
// the attribute.
void scroll_rows_up(int rows, int top, int left, int bottom, int right, int attr);
void scroll_rows_down(int rows, int top, int left, int bottom, int right, int attr);
