#include "screen/row_pieces.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "screen/cursor_moves.h"
#include "screen/glyphs.h"
#include "screen/renderer.h"
#include "screen/term_pen.h"

namespace renderer_detail {

namespace {

bool dirty(const Renderer& r, const VideoMemory& v, int row, int col) {
  return !r.known[row][col] || !same(r.shown[row][col], v.cells[row][col]);
}

// A blank shows only its background: any pen that draws that background and
// no underline will do, the one the terminal has or else the one of the
// glyph after it, so that no attribute changes for it.
bool blank_fits(const TermPen& pen, const TermPen& want) { return pen.bg == want.bg && pen.rev == want.rev && !pen.ul; }

TermPen blank_pen(const Renderer& r, Cell c, const Cell* next) {
  TermPen want = pen_of(c.attr, r.caps);
  if (c.ch != ' ') return want;
  if (r.pen_known && blank_fits(r.pen, want)) return r.pen;
  if (next) {
    TermPen after = pen_of(next->attr, r.caps);
    if (blank_fits(after, want)) return after;
  }
  return want;
}

// Writes the cells from col on whose look is the same as col's, up to end:
// the glyph, repeated by REP when that is shorter.
int write_run(Renderer* r, const VideoMemory& v, int row, int col, int end, std::string* out) {
  Cell c = v.cells[row][col];
  int n = 1;
  while (col + n < end && same(v.cells[row][col + n], c)) ++n;
  TermPen want = blank_pen(*r, c, col + n < end ? &v.cells[row][col + n] : nullptr);
  write_pen(r, want, out);
  std::string glyph;
  append_glyph(r, c.ch, &glyph);
  std::string rep = n > 1 && ascii_glyph(r->caps, c.ch) ? term_param2(r->caps.rep, glyph.back(), n) : "";
  // The switch of set, when there is one, is written once.
  std::string switched = glyph.substr(0, glyph.size() - glyph_bytes(r->caps, c.ch));
  glyph.erase(0, switched.size());
  *out += switched;
  if (!rep.empty() && rep.size() < static_cast<size_t>(n) * glyph.size())
    *out += rep;
  else
    *out += repeat(glyph, n);
  for (int i = 0; i < n; ++i) {
    r->shown[row][col + i] = c;
    r->known[row][col + i] = true;
  }
  r->col = col + n;
  // After the last column the cursor waits to wrap: where it is depends on
  // the terminal.
  if (r->col >= r->cols) r->row = r->col = -1;
  return n;
}

// What rewriting the unchanged cells between costs, against moving over them.
// A run of one repeatable glyph costs its repeat where that is shorter; one
// that goes on from the cell before adds a digit at most.
size_t gap_cost(const Renderer& r, const TermPen& pen, const VideoMemory& v, int row, int from, int to) {
  size_t bytes = 0;
  for (int c = from; c < to;) {
    Cell cell = v.cells[row][c];
    TermPen want = pen_of(cell.attr, r.caps);
    bool fits = pen == want || (cell.ch == ' ' && blank_fits(pen, want));
    if (!fits) return kNever;
    int n = 1;
    while (c + n < to && same(v.cells[row][c + n], cell)) ++n;
    size_t plain = static_cast<size_t>(n) * glyph_bytes(r.caps, cell.ch);
    if (r.caps.rep.empty() || !ascii_glyph(r.caps, cell.ch)) {
      bytes += plain;
    } else if (c > 0 && same(cell, v.cells[row][c - 1])) {
      bytes += std::min<size_t>(plain, 1);
    } else {
      bytes += n > 1 ? std::min(plain, term_param2(r.caps.rep, ascii_of(r.caps, cell.ch), n).size()) : plain;
    }
    c += n;
  }
  return bytes;
}

// The pen that writing the cells from..to-1 leaves: the last glyph's, as a
// blank takes any pen of its background.
TermPen pen_after(const Renderer& r, const VideoMemory& v, int row, int from, int to) {
  for (int c = to - 1; c >= from; --c)
    if (v.cells[row][c].ch != ' ') return pen_of(v.cells[row][c].attr, r.caps);
  if (r.pen_known && blank_fits(r.pen, pen_of(v.cells[row][to - 1].attr, r.caps))) return r.pen;
  return pen_of(v.cells[row][to - 1].attr, r.caps);
}

// The pen with which an erase to the end of the line leaves blanks that
// look as the cell: the default colours, or the cell's background on a
// terminal that erases with it (bce) and only as wide as the screen, as the
// erase also reaches the columns beyond it. False when none can.
bool erase_pen(const Renderer& r, Cell blank, TermPen* pen) {
  if (r.caps.el.empty() || blank.ch != ' ') return false;
  TermPen want = pen_of(blank.attr, r.caps);
  if (want.rev) return false;
  if (!(want.fg < 0 && want.bg < 0) && !(r.caps.bce && r.cols == kScreenCols)) return false;
  *pen = r.pen_known && blank_fits(r.pen, want) ? r.pen : want;
  return true;
}

// The first column of the row's tail of blanks that one erase can write
// better than the cells one by one, kScreenCols when there is none; in
// tail_start the first blank of the tail.
int erase_from(const Renderer& r, const VideoMemory& v, int row, TermPen* pen, int* tail_start) {
  Cell last = v.cells[row][kScreenCols - 1];
  if (!erase_pen(r, last, pen)) return kScreenCols;
  int start = kScreenCols;
  while (start > 0 && same(v.cells[row][start - 1], last)) --start;
  *tail_start = start;
  int first_dirty = start;
  while (first_dirty < kScreenCols && !dirty(r, v, row, first_dirty)) ++first_dirty;
  int dirty_cells = 0, runs = 0;
  for (int c = first_dirty; c < kScreenCols; ++c)
    if (dirty(r, v, row, c)) {
      ++dirty_cells;
      if (c == first_dirty || !dirty(r, v, row, c - 1)) ++runs;
    }
  // A run of one or two blanks is as short written; anything more, or apart,
  // is shorter erased.
  if (runs == 0 || (runs == 1 && dirty_cells <= 2)) return kScreenCols;
  return first_dirty;
}

// The bottom-right cell of a terminal that scrolls as soon as it is written:
// it is written one column to the left and pushed into place by inserting
// the cell before it, which is written again.
void write_last_cell(Renderer* r, const VideoMemory& v, int row, std::string* out) {
  const TermCaps& caps = r->caps;
  const int last = kScreenCols - 1;
  std::string insert = !caps.ich1.empty() ? caps.ich1 : !caps.ich.empty() ? term_param(caps.ich, 1) : "";
  if (insert.empty() && (caps.smir.empty() || caps.rmir.empty())) {
    // Nothing can put it there without a scroll: it keeps what it shows.
    r->shown[row][last] = v.cells[row][last];
    r->known[row][last] = true;
    return;
  }
  move_to(r, row, last - 1, out);
  write_run(r, v, row, last, last + 1, out);
  r->row = row;
  r->col = last;  // no wrap: this is not the last column
  move_to(r, row, last - 1, out);
  Cell before = v.cells[row][last - 1];
  write_pen(r, blank_pen(*r, before, nullptr), out);
  *out += insert.empty() ? caps.smir : insert;
  append_glyph(r, before.ch, out);
  if (insert.empty()) *out += caps.rmir;
  r->shown[row][last - 1] = before;
  r->known[row][last - 1] = true;
  r->shown[row][last] = v.cells[row][last];
  r->known[row][last] = true;
  r->col = last;
}

// A stretch of a row that a frame writes: changed cells, the erase of the
// row's tail, or the bottom-right cell of a terminal that wraps at once.
enum class PieceKind : uint8_t { kCells, kErase, kCorner };
struct Piece {
  PieceKind kind = PieceKind::kCells;
  int row = 0;
  int col = 0;  // the first cell written, or where the erase begins
  int end = 0;  // past the last cell; for an erase, the first blank of the tail
};

void plan_row(const Renderer& r, const VideoMemory& v, int row, std::vector<Piece>* pieces) {
  TermPen erase;
  int tail_start = kScreenCols;
  const int erase_at = erase_from(r, v, row, &erase, &tail_start);
  const bool corner = r.caps.wraps_at_once && row == r.lines - 1 && r.cols == kScreenCols;
  const int limit = erase_at < kScreenCols ? erase_at : corner ? kScreenCols - 1 : kScreenCols;
  int col = 0;
  while (col < limit) {
    if (!dirty(r, v, row, col)) {
      ++col;
      continue;
    }
    int end = col + 1;
    while (end < limit && dirty(r, v, row, end)) ++end;
    // Through short gaps of unchanged cells to the next change, when writing
    // them again is cheaper than moving over them; one run then goes on
    // through the gap.
    for (;;) {
      int next = end;
      while (next < limit && !dirty(r, v, row, next)) ++next;
      if (next >= limit || next == end) break;
      TermPen pen = pen_after(r, v, row, col, end);
      if (gap_cost(r, pen, v, row, end, next) > horizontal(r.caps, end, next).size()) break;
      end = next;
      while (end < limit && dirty(r, v, row, end)) ++end;
    }
    pieces->push_back(Piece{PieceKind::kCells, row, col, end});
    col = end;
  }
  if (erase_at < kScreenCols)
    pieces->push_back(Piece{PieceKind::kErase, row, erase_at, tail_start});
  else if (corner && dirty(r, v, row, kScreenCols - 1))
    pieces->push_back(Piece{PieceKind::kCorner, row, kScreenCols - 1, kScreenCols});
}

// Where the cursor is already, an erase may start: anywhere in the tail up
// to the first change, as the blanks before it are erased again.
bool erase_here(const Renderer& r, const Piece& p) { return r.row == p.row && r.col >= p.end && r.col <= p.col; }

// The column that the piece's cells are best begun from: a change a few
// cells into a row is begun at its first cell when a carriage return and the
// unchanged cells before cost less than the move into the row.
int earlier_start(const Renderer& r, const VideoMemory& v, const Piece& p) {
  constexpr int kFurthest = 4;
  if (p.col == 0 || p.col > kFurthest || !r.pen_known) return p.col;
  for (int c = 0; c < p.col; ++c)
    if (dirty(r, v, p.row, c)) return p.col;
  size_t from_start = move_seq(r, p.row, 0).size() + gap_cost(r, r.pen, v, p.row, 0, p.col);
  return from_start < move_seq(r, p.row, p.col).size() ? 0 : p.col;
}

void write_piece(Renderer* r, const VideoMemory& v, const Piece& p, std::string* out) {
  switch (p.kind) {
    case PieceKind::kCells: {
      const int col = earlier_start(*r, v, p);
      move_to(r, p.row, col, out);
      for (int c = col; c < p.end;) c += write_run(r, v, p.row, c, p.end, out);
      return;
    }
    case PieceKind::kErase: {
      if (!erase_here(*r, p)) move_to(r, p.row, p.col, out);
      const int from = r->col;
      // The pen that the cells before left may do.
      TermPen erase;
      erase_pen(*r, v.cells[p.row][kScreenCols - 1], &erase);
      write_pen(r, erase, out);
      *out += r->caps.el;
      for (int c = from; c < kScreenCols; ++c) {
        r->shown[p.row][c] = v.cells[p.row][c];
        r->known[p.row][c] = true;
      }
      return;
    }
    case PieceKind::kCorner:
      write_last_cell(r, v, p.row, out);
      return;
  }
}

// What going on with the piece costs: the move to it and, roughly, a change
// of colours.
size_t piece_cost(const Renderer& r, const VideoMemory& v, const Piece& p) {
  size_t bytes = 0;
  TermPen want;
  if (p.kind == PieceKind::kErase) {
    if (!erase_here(r, p)) bytes = move_seq(r, p.row, p.col).size();
    erase_pen(r, v.cells[p.row][kScreenCols - 1], &want);
  } else {
    int col = p.kind == PieceKind::kCorner ? kScreenCols - 2 : p.col;
    if (r.row != p.row || r.col != col) bytes = move_seq(r, p.row, col).size();
    const Cell* next = p.col + 1 < p.end ? &v.cells[p.row][p.col + 1] : nullptr;
    want = blank_pen(r, v.cells[p.row][p.col], next);
  }
  if (!(r.pen_known && r.pen == want)) bytes += 6;
  return bytes;
}

// The pieces in the order of the cheapest step from where the cursor is,
// looked for in its row and the next: changes one under the other are
// written down a column, a line feed and a step back apart, rather than row
// by row with a move across the screen each time. Without a known cursor
// the first piece left comes next.
void write_pieces(Renderer* r, const VideoMemory& v, const std::vector<Piece>& pieces, std::string* out) {
  std::vector<uint8_t> done(pieces.size(), 0);
  size_t first = 0;
  for (;;) {
    while (first < pieces.size() && done[first]) ++first;
    if (first == pieces.size()) return;
    size_t pick = first;
    if (r->row >= 0 && r->col >= 0) {
      size_t best = kNever;
      for (size_t i = first + 1; i < pieces.size() && pieces[i].row <= r->row + 1 && best > 0; ++i) {
        if (done[i] || pieces[i].row < r->row) continue;
        if (best == kNever) best = piece_cost(*r, v, pieces[first]);
        size_t cost = piece_cost(*r, v, pieces[i]);
        if (cost < best) best = cost, pick = i;
      }
    }
    write_piece(r, v, pieces[pick], out);
    done[pick] = 1;
  }
}

}  // namespace

void write_row_pieces(Renderer* r, const VideoMemory& v, std::string* out) {
  std::vector<Piece> pieces;
  for (int row = 0; row < kScreenRows; ++row) plan_row(*r, v, row, &pieces);
  write_pieces(r, v, pieces, out);
}

}  // namespace renderer_detail
