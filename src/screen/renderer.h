// The frame writer: what a terminal shows, kept as a copy, and the bytes
// that bring it to video memory, with the terminal's own sequences
// (terminfo) and the fewest bytes it can find.
#pragma once

#include <string>

#include "screen/term_caps.h"
#include "screen/term_pen.h"
#include "screen/video.h"

struct Renderer {
  TermCaps caps;
  int lines = kScreenRows, cols = kScreenCols;
  Cell shown[kScreenRows][kScreenCols] = {};
  bool known[kScreenRows][kScreenCols] = {};  // false: the cell's look is not known
  // Where the cursor is; -1 when not known (after a write into the last
  // column, or a scroll region set).
  int row = -1, col = -1;
  TermPen pen;
  bool pen_known = false;
  int cursor_visible = -1;  // -1 not known
  int acs = -1;  // the line-drawing set on (1), off (0), not known (-1)
  int region_top = -1, region_bottom = -1;  // the scroll region; -1 not known
  bool unknown_all = true;  // nothing of the terminal is known
};

// Forgets what the terminal shows (entered, resized, or written by others):
// the next frame writes every cell.
void renderer_forget(Renderer* r);
// Appends to out the bytes that make the terminal show the video memory and
// its cursor. On a terminal smaller than 80 x 25, a notice of the size
// needed instead.
void renderer_frame(Renderer* r, const VideoMemory& video, std::string* out);
// True when the terminal is too small for the screen.
bool renderer_too_small(const Renderer& r);
// The bytes that end full-screen drawing, for the terminal's size now:
// attributes off, the whole screen as the scroll region, the cursor shown,
// and on a terminal without an alternate screen, the screen cleared.
std::string renderer_leave(const Renderer& r);
