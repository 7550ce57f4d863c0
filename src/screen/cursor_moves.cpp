#include "screen/cursor_moves.h"

#include <utility>

#include "screen/renderer.h"

namespace renderer_detail {

namespace {

// The shortest of the sequences offered, the first of them on a tie.
class Shortest {
 public:
  void offer(std::string candidate) {
    if (!have_ || candidate.size() < best_.size()) {
      best_ = std::move(candidate);
      have_ = true;
    }
  }
  std::string take() { return have_ ? std::move(best_) : std::string(kNever, ' '); }

 private:
  std::string best_;
  bool have_ = false;
};

// The moves of one direction of the screen: to a position, and ahead or
// back by a count or a step at a time.
struct AxisMoves {
  const std::string& to;
  const std::string& ahead;
  const std::string& back;
  const std::string& ahead1;
  const std::string& back1;
};

// Offers the axis's moves from one position to another; the relative ones
// only where relative is true.
void offer_axis(Shortest* s, const AxisMoves& axis, int from, int to, bool relative) {
  if (!axis.to.empty()) s->offer(term_param(axis.to, to));
  if (!relative) return;
  const int n = to > from ? to - from : from - to;
  const std::string& by = to > from ? axis.ahead : axis.back;
  const std::string& step = to > from ? axis.ahead1 : axis.back1;
  if (!by.empty()) s->offer(term_param(by, n));
  if (!step.empty() && n <= 4) s->offer(repeat(step, n));
}

// Relative vertical moves stop at, or scroll at, the margins of a scroll
// region: they are used only where no margin is in the way.
bool vertical_safe(const Renderer& r, int from, int to) {
  if (r.region_top < 0) return false;
  auto side = [&](int row) { return row < r.region_top ? 0 : row > r.region_bottom ? 2 : 1; };
  return side(from) == side(to);
}

std::string vertical(const Renderer& r, int from, int to) {
  const TermCaps& caps = r.caps;
  if (from == to) return "";
  Shortest s;
  offer_axis(&s, {caps.vpa, caps.cud, caps.cuu, caps.cud1, caps.cuu1}, from, to, vertical_safe(r, from, to));
  return s.take();
}

}  // namespace

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

std::string horizontal(const TermCaps& caps, int from, int to) {
  if (from == to) return "";
  Shortest s;
  offer_axis(&s, {caps.hpa, caps.cuf, caps.cub, caps.cuf1, caps.cub1}, from, to, true);
  // A carriage return, and on from the first column.
  if (!caps.cr.empty() && (to == 0 || !caps.cuf.empty()))
    s.offer(to > 0 ? caps.cr + term_param(caps.cuf, to) : caps.cr);
  return s.take();
}

std::string move_seq(const Renderer& r, int row, int col) {
  const TermCaps& caps = r.caps;
  Shortest s;
  s.offer(term_param2(caps.cup, row, col));
  if (row == 0 && col == 0 && !caps.home.empty()) s.offer(caps.home);
  if (r.row >= 0 && r.col >= 0) {
    if (r.row == row) {
      s.offer(horizontal(caps, r.col, col));
    } else {
      std::string v = vertical(r, r.row, row);
      if (v.size() < kNever) s.offer(v + horizontal(caps, r.col, col));
    }
  }
  return s.take();
}

void move_to(Renderer* r, int row, int col, std::string* out) {
  if (r->row == row && r->col == col) return;
  *out += move_seq(*r, row, col);
  r->row = row;
  r->col = col;
}

}  // namespace renderer_detail
