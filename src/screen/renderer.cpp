#include "screen/renderer.h"

#include <cstring>

#include "screen/cursor_moves.h"
#include "screen/glyphs.h"
#include "screen/row_pieces.h"
#include "screen/scrolling.h"
#include "screen/size_notice.h"
#include "screen/term_pen.h"

using namespace renderer_detail;

namespace {

void write_cursor(Renderer* r, const VideoMemory& v, std::string* out) {
  int row = v.cursor_row, col = v.cursor_col;
  bool visible = row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols;
  if (visible) move_to(r, row, col, out);
  // A cursor that cannot be hidden waits in the screen's last cell, not
  // where the last write ended.
  if (!visible && r->caps.civis.empty()) move_to(r, kScreenRows - 1, kScreenCols - 1, out);
  if (r->cursor_visible != static_cast<int>(visible)) {
    *out += visible ? r->caps.cnorm : r->caps.civis;
    r->cursor_visible = visible;
  }
}

void write_cells(Renderer* r, const VideoMemory& v, const ScrollPlan* scroll, std::string* out) {
  if (scroll) apply_scroll(r, *scroll, out);
  write_row_pieces(r, v, out);
  write_cursor(r, v, out);
}

// The cells outside the DOS screen in its background: the terminal cleared
// in its default colours, then blanks in black around the screen.
void paint_outside(Renderer* r, std::string* out) {
  r->pen_known = false;
  write_pen(r, TermPen{}, out);
  *out += r->caps.clear;
  for (int row = 0; row < r->lines; ++row) paint_row_tail(r, row, row < kScreenRows ? kScreenCols : 0, out);
  r->row = r->col = -1;
}

}  // namespace

void renderer_forget(Renderer* r) {
  memset(r->known, 0, sizeof r->known);
  r->row = r->col = -1;
  r->pen_known = false;
  r->cursor_visible = -1;
  r->acs = -1;
  r->region_top = r->region_bottom = -1;
  r->unknown_all = true;
}

bool renderer_too_small(const Renderer& r) { return r.lines < kScreenRows || r.cols < kScreenCols; }

void renderer_frame(Renderer* r, const VideoMemory& memory, std::string* out) {
  // Everything below compares and writes looks, each cell's taken once here.
  VideoMemory video;
  for (int row = 0; row < kScreenRows; ++row)
    for (int col = 0; col < kScreenCols; ++col) video.cells[row][col] = look(memory.cells[row][col]);
  video.cursor_row = memory.cursor_row;
  video.cursor_col = memory.cursor_col;
  if (renderer_too_small(*r)) {
    write_notice(r, out);
    return;
  }
  // The scroll region is known from the first frame on, so that relative
  // moves know where its margins are.
  if (r->region_top < 0 && !r->caps.csr.empty()) set_region(r, 0, r->lines - 1, out);
  if (r->region_top < 0) r->region_top = 0, r->region_bottom = r->lines - 1;
  // The line-drawing set that smacs switches to is chosen once a session:
  // on types whose switch is SO, G1 is the line set only after enacs.
  if (r->unknown_all && !r->caps.utf8 && !r->caps.smacs.empty()) *out += r->caps.enacs;
  // A terminal larger than the screen: what lies around it is painted black
  // once, as the rest of a DOS screen would be.
  if (r->unknown_all && (r->lines > kScreenRows || r->cols > kScreenCols)) paint_outside(r, out);
  r->unknown_all = false;
  ScrollPlan scroll = r->caps.csr.empty() ? ScrollPlan{} : find_scroll(*r, video);
  if (scroll.shift == 0) {
    write_cells(r, video, nullptr, out);
    return;
  }
  // A scroll is kept only when it makes the frame shorter.
  Renderer plain = *r;
  std::string without;
  write_cells(&plain, video, nullptr, &without);
  std::string with;
  write_cells(r, video, &scroll, &with);
  if (without.size() <= with.size()) {
    *r = plain;
    *out += without;
  } else {
    *out += with;
  }
}

std::string renderer_leave(const Renderer& r) {
  const TermCaps& caps = r.caps;
  std::string s = caps.sgr0;
  if (!caps.smacs.empty() && caps.sgr0.find(caps.rmacs) == std::string::npos) s += caps.rmacs;
  if (!caps.csr.empty()) s += term_param2(caps.csr, 0, r.lines - 1);
  // Without an alternate screen MIVO's picture would stay under what comes
  // next: the end note, a fatal message, a child program.
  if (caps.smcup.empty() || caps.rmcup.empty()) s += caps.clear;
  s += caps.cnorm;
  return s;
}
