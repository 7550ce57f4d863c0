// A block of rows that the terminal shows moved, made so by a scroll in a
// region instead of writing its cells again.
#pragma once

#include <string>

#include "screen/video.h"

struct Renderer;

namespace renderer_detail {

struct ScrollPlan {
  int shift = 0;  // > 0: the rows moved up by shift; < 0: down
  int first = 0, last = -1;  // the target rows that the scroll fills
};

// The longest block of rows that the terminal shows, moved.
ScrollPlan find_scroll(const Renderer& r, const VideoMemory& v);
void apply_scroll(Renderer* r, const ScrollPlan& p, std::string* out);
void set_region(Renderer* r, int top, int bottom, std::string* out);
// Blanks in black from col to the end of the row, written.
void paint_row_tail(Renderer* r, int row, int col, std::string* out);

}  // namespace renderer_detail
