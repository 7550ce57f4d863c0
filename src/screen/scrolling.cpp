#include "screen/scrolling.h"

#include <cstring>

#include "screen/cursor_moves.h"
#include "screen/glyphs.h"
#include "screen/renderer.h"
#include "screen/term_pen.h"

namespace renderer_detail {

namespace {

// The furthest a block of rows is looked for when the screen scrolled.
constexpr int kMaxScroll = 4;

bool row_known_same(const Renderer& r, const VideoMemory& v, int row, int shown_row) {
  for (int c = 0; c < kScreenCols; ++c)
    if (!r.known[shown_row][c] || !same(r.shown[shown_row][c], v.cells[row][c])) return false;
  return true;
}

}  // namespace

ScrollPlan find_scroll(const Renderer& r, const VideoMemory& v) {
  ScrollPlan best;
  for (int k = 1; k <= kMaxScroll; ++k)
    for (int sign : {1, -1}) {
      int shift = k * sign;
      int run = 0;
      for (int row = 0; row <= kScreenRows; ++row) {
        int from = row + shift;
        bool moved = row < kScreenRows && from >= 0 && from < kScreenRows && !row_known_same(r, v, row, row) &&
                     row_known_same(r, v, row, from);
        if (moved) {
          ++run;
          continue;
        }
        if (run > best.last - best.first + 1) best = ScrollPlan{shift, row - run, row - 1};
        run = 0;
      }
    }
  return best;
}

// Written, not erased: an erase in black is kept by some terminals as cells
// without a colour (tmux), whatever bce says. The last cell of a terminal that scrolls there is left out.
void paint_row_tail(Renderer* r, int row, int col, std::string* out) {
  int n = r->cols - col;
  if (r->caps.wraps_at_once && row == r->lines - 1) --n;
  if (n <= 0) return;
  write_pen(r, pen_of(0x00, r->caps), out);
  r->row = r->col = -1;
  *out += term_param2(r->caps.cup, row, col);
  std::string rep = n > 1 ? term_param2(r->caps.rep, ' ', n - 1) : "";
  if (!rep.empty() && rep.size() + 1 < static_cast<size_t>(n))
    *out += " " + rep;
  else
    out->append(static_cast<size_t>(n), ' ');
}

void set_region(Renderer* r, int top, int bottom, std::string* out) {
  if (r->region_top == top && r->region_bottom == bottom) return;
  *out += term_param2(r->caps.csr, top, bottom);
  r->region_top = top;
  r->region_bottom = bottom;
  r->row = r->col = -1;  // the terminal homes the cursor
}

void apply_scroll(Renderer* r, const ScrollPlan& p, std::string* out) {
  int n = p.shift > 0 ? p.shift : -p.shift;
  int top = p.shift > 0 ? p.first : p.first - n;
  int bottom = p.shift > 0 ? p.last + n : p.last;
  set_region(r, top, bottom, out);
  int col = r->col >= 0 ? r->col : 0;
  move_to(r, p.shift > 0 ? bottom : top, col, out);
  *out += repeat(p.shift > 0 ? r->caps.ind : r->caps.ri, n);
  if (p.shift > 0) {
    memmove(&r->shown[top], &r->shown[top + n], sizeof r->shown[0] * (bottom - top + 1 - n));
    memmove(&r->known[top], &r->known[top + n], sizeof r->known[0] * (bottom - top + 1 - n));
    for (int row = bottom - n + 1; row <= bottom; ++row) memset(r->known[row], 0, sizeof r->known[row]);
  } else {
    memmove(&r->shown[top + n], &r->shown[top], sizeof r->shown[0] * (bottom - top + 1 - n));
    memmove(&r->known[top + n], &r->known[top], sizeof r->known[0] * (bottom - top + 1 - n));
    for (int row = top; row < top + n; ++row) memset(r->known[row], 0, sizeof r->known[row]);
  }
  // The rows that came in are as wide as the terminal: beyond the screen
  // they are black again.
  if (r->cols > kScreenCols) {
    const int first = p.shift > 0 ? bottom - n + 1 : top;
    for (int row = first; row < first + n; ++row) paint_row_tail(r, row, kScreenCols, out);
  }
}

}  // namespace renderer_detail
