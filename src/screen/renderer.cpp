#include "screen/renderer.h"

#if __has_include(<ncursesw/term.h>)
#include <ncursesw/term.h>
#else
#include <term.h>
#endif
// term.h names its capabilities as macros; these are our fields.
#undef lines
#undef columns
#undef cursor_visible

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "dos/code_page.h"
#include "screen/cp437.h"

namespace {

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// The furthest a block of rows is looked for when the screen scrolled.
constexpr int kMaxScroll = 4;
// A cost that no sequence reaches: a move that cannot be made.
constexpr size_t kNever = 1 << 20;

std::string cap(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return "";
  return term_strip_padding(s);
}

bool flag(const char* name) { return tigetflag(name) > 0; }

// tiparm interprets the capability's little stack language on every call,
// some 2000 instructions; a frame asks for the same few moves, colours and
// repeats again and again, so the results are kept.
struct ParamSlot {
  std::string seq;
  int a = 0, b = 0, count = -1;
  std::string result;
};
constexpr size_t kParamSlots = 256;
ParamSlot param_slots[kParamSlots];

std::string expand(const std::string& seq, int count, int a, int b) {
  if (seq.empty()) return "";
  size_t h = std::hash<std::string_view>{}(seq);
  h = (h ^ (static_cast<size_t>(a) * 0x9E3779B1u) ^ (static_cast<size_t>(b) * 0x85EBCA77u) ^ static_cast<size_t>(count));
  ParamSlot& slot = param_slots[(h ^ (h >> 11)) % kParamSlots];
  if (slot.count == count && slot.a == a && slot.b == b && slot.seq == seq) return slot.result;
  const char* s = count == 1 ? tiparm(seq.c_str(), a) : tiparm(seq.c_str(), a, b);
  slot.seq = seq;
  slot.a = a;
  slot.b = b;
  slot.count = count;
  slot.result = s ? s : "";
  return slot.result;
}

std::string param(const std::string& seq, int a) { return expand(seq, 1, a, 0); }

std::string param2(const std::string& seq, int a, int b) { return expand(seq, 2, a, b); }

// ------------------------------------------------------------ attributes

TermPen pen_of(uint8_t attr, const TermCaps& caps) {
  TermPen p;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  p.blink = (attr & 0x80) != 0;
  if (caps.colours == 0) {
    p.rev = bg != 0;
    p.bold = fg >= 8;
    // Red, the colour of marks, is underlined: with bold and reverse alone a
    // red mark under the bar would look as any bright text there.
    p.ul = (fg & 7) == 4 && !caps.smul.empty();
    return p;
  }
  if (caps.colours < 16 && fg >= 8) {
    p.bold = true;
    fg -= 8;
  }
  p.fg = fg < 8 ? kPcToAnsi[fg] : kPcToAnsi[fg - 8] + 8;
  p.bg = kPcToAnsi[bg];
  return p;
}

// The parameters of a sequence of the form ESC [ params m, or false.
bool sgr_params(const std::string& seq, std::string* params) {
  if (seq.size() < 3 || seq.compare(0, 2, "\x1b[") != 0 || seq.back() != 'm') return false;
  for (size_t i = 2; i + 1 < seq.size(); ++i)
    if (!(seq[i] == ';' || (seq[i] >= '0' && seq[i] <= '9'))) return false;
  *params = seq.substr(2, seq.size() - 3);
  return true;
}

// The sequences that turn on what is wanted, after a reset when anything
// must go off; one SGR when they all are of the ANSI form.
void write_pen(Renderer* r, const TermPen& want, std::string* out) {
  if (r->pen_known && r->pen == want) return;
  const TermPen& had = r->pen;
  const TermCaps& caps = r->caps;
  bool reset = !r->pen_known || (had.bold && !want.bold) || (had.blink && !want.blink) || (had.rev && !want.rev) ||
               (had.ul && !want.ul) || (want.fg < 0 && had.fg >= 0) || (want.bg < 0 && had.bg >= 0);
  std::string parts[7];
  int n = 0;
  if (want.bold && (reset || !had.bold)) parts[n++] = caps.bold;
  if (want.blink && (reset || !had.blink)) parts[n++] = caps.blink;
  if (want.rev && (reset || !had.rev)) parts[n++] = caps.rev;
  if (want.ul && (reset || !had.ul)) parts[n++] = caps.smul;
  if (want.fg >= 0 && (reset || want.fg != had.fg)) parts[n++] = param(caps.setaf, want.fg);
  if (want.bg >= 0 && (reset || want.bg != had.bg)) parts[n++] = param(caps.setab, want.bg);
  // The first reset of a session is the terminal's whole sgr0 (it may also
  // choose the character set); later ones are a 0 among the parameters.
  std::string joined, p;
  bool ansi = r->pen_known || !reset;
  if (reset && ansi) {
    ansi = caps.sgr0.size() >= 3 && (caps.sgr0.ends_with("\x1b[m") || caps.sgr0.ends_with("\x1b[0m"));
    joined = "0";
  }
  for (int i = 0; i < n && ansi; ++i) {
    ansi = sgr_params(parts[i], &p);
    if (!joined.empty()) joined += ';';
    joined += p;
  }
  if (ansi) {
    *out += "\x1b[" + joined + "m";
  } else {
    if (reset) *out += caps.sgr0;
    for (int i = 0; i < n; ++i) *out += parts[i];
  }
  // The whole sgr0 may also leave the line-drawing set.
  if (reset && !ansi) r->acs = !caps.rmacs.empty() && caps.sgr0.find(caps.rmacs) != std::string::npos ? 0 : -1;
  r->pen = want;
  r->pen_known = true;
}

// ------------------------------------------------------------ cells

// What a cell looks like: a glyph in its own background colour, and a
// blank's foreground, cannot be seen, so cells that differ only there are
// the same on the terminal.
Cell look(Cell cell) {
  bool blink = (cell.attr & 0x80) != 0;
  if (!blink && (cell.attr & 0x0F) == ((cell.attr >> 4) & 0x07)) cell.ch = ' ';
  if (cell.ch == 0) cell.ch = ' ';
  if (cell.ch == ' ') cell.attr &= 0x70;
  return cell;
}

bool same(Cell a, Cell b) { return a.ch == b.ch && a.attr == b.attr; }

// The name in the VT100 line-drawing set of a code page 437 glyph, or 0:
// double lines become single ones, as the set has no others.
char acs_name(uint8_t ch) {
  switch (ch) {
    case 0xC4: case 0xCD: return 'q';
    case 0xB3: case 0xBA: return 'x';
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return 'k';
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return 'm';
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return 'j';
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';
    case 0xC5: case 0xCE: case 0xD8: case 0xD7: return 'n';
    case 0xB0: return 'h';
    case 0xB1: case 0xB2: return 'a';
    case 0xDB: return '0';
    case 0x18: return '-';
    case 0x19: return '.';
    case 0x1A: return '+';
    case 0x1B: return ',';
    case 0x04: return '`';
    case 0xF8: return 'f';
    case 0xF1: return 'g';
    default: return 0;
  }
}

// What the terminal's line-drawing set shows for the glyph, or 0: used only
// without UTF-8, where the other choice is an ASCII look-alike.
char acs_char(const TermCaps& caps, uint8_t ch) {
  if (caps.utf8 || caps.smacs.empty()) return 0;
  char name = acs_name(ch);
  if (name == 0) return 0;
  for (size_t i = 0; i + 1 < caps.acsc.size(); i += 2)
    if (caps.acsc[i] == name) return caps.acsc[i + 1];
  return 0;
}

void set_acs(Renderer* r, bool on, std::string* out) {
  if (r->caps.smacs.empty() || r->acs == static_cast<int>(on)) return;
  *out += on ? r->caps.smacs : r->caps.rmacs;
  r->acs = on;
}

// The glyph's bytes, with the switch into or out of the line-drawing set.
void append_glyph(Renderer* r, uint8_t ch, std::string* out) {
  const TermCaps& caps = r->caps;
  if (caps.utf8) return dos_utf8_append(cp437_to_unicode(ch), out);
  char acs = acs_char(caps, ch);
  set_acs(r, acs != 0, out);
  *out += acs ? acs : cp437_to_ascii(ch);
}

// The printable ASCII character that shows the glyph, or 0.
char ascii_of(const TermCaps& caps, uint8_t ch) {
  if (acs_char(caps, ch)) return 0;
  char a = caps.utf8 ? (cp437_to_unicode(ch) < 0x7F ? static_cast<char>(cp437_to_unicode(ch)) : 0) : cp437_to_ascii(ch);
  return a >= 0x20 && a < 0x7F ? a : 0;
}

bool ascii_glyph(const TermCaps& caps, uint8_t ch) { return ascii_of(caps, ch) != 0; }

size_t glyph_bytes(const TermCaps& caps, uint8_t ch) {
  if (!caps.utf8) return 1;
  char32_t u = cp437_to_unicode(ch);
  return u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
}

// ------------------------------------------------------------ cursor moves

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

void keep_shorter(std::string* best, bool* have, std::string candidate) {
  if (!*have || candidate.size() < best->size()) {
    *best = std::move(candidate);
    *have = true;
  }
}

// Along the row, from a known column.
std::string horizontal(const TermCaps& caps, int from, int to) {
  if (from == to) return "";
  std::string best;
  bool have = false;
  if (!caps.hpa.empty()) keep_shorter(&best, &have, param(caps.hpa, to));
  if (to > from) {
    if (!caps.cuf.empty()) keep_shorter(&best, &have, param(caps.cuf, to - from));
    if (!caps.cuf1.empty() && to - from <= 4) keep_shorter(&best, &have, repeat(caps.cuf1, to - from));
  } else {
    if (!caps.cub.empty()) keep_shorter(&best, &have, param(caps.cub, from - to));
    if (!caps.cub1.empty() && from - to <= 4) keep_shorter(&best, &have, repeat(caps.cub1, from - to));
  }
  if (!caps.cr.empty()) {
    std::string c = caps.cr;
    if (to > 0 && !caps.cuf.empty()) c += param(caps.cuf, to);
    if (to == 0 || !caps.cuf.empty()) keep_shorter(&best, &have, c);
  }
  return have ? best : std::string(kNever, ' ');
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
  std::string best;
  bool have = false;
  if (!caps.vpa.empty()) keep_shorter(&best, &have, param(caps.vpa, to));
  if (vertical_safe(r, from, to)) {
    if (to > from) {
      if (!caps.cud.empty()) keep_shorter(&best, &have, param(caps.cud, to - from));
      if (!caps.cud1.empty() && to - from <= 4) keep_shorter(&best, &have, repeat(caps.cud1, to - from));
    } else {
      if (!caps.cuu.empty()) keep_shorter(&best, &have, param(caps.cuu, from - to));
      if (!caps.cuu1.empty() && from - to <= 4) keep_shorter(&best, &have, repeat(caps.cuu1, from - to));
    }
  }
  return have ? best : std::string(kNever, ' ');
}

std::string move_seq(const Renderer& r, int row, int col) {
  const TermCaps& caps = r.caps;
  std::string best = param2(caps.cup, row, col);
  bool have = true;
  if (row == 0 && col == 0 && !caps.home.empty()) keep_shorter(&best, &have, caps.home);
  if (r.row < 0 || r.col < 0) return best;
  if (r.row == row) {
    keep_shorter(&best, &have, horizontal(caps, r.col, col));
  } else {
    std::string v = vertical(r, r.row, row);
    if (v.size() < kNever) keep_shorter(&best, &have, v + horizontal(caps, r.col, col));
  }
  return best;
}

void move_to(Renderer* r, int row, int col, std::string* out) {
  if (r->row == row && r->col == col) return;
  *out += move_seq(*r, row, col);
  r->row = row;
  r->col = col;
}

// ------------------------------------------------------------ rows
// From here on, v holds the looks of the cells, not the cells themselves.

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
  std::string rep = n > 1 && ascii_glyph(r->caps, c.ch) ? param2(r->caps.rep, glyph.back(), n) : "";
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
      bytes += n > 1 ? std::min(plain, param2(r.caps.rep, ascii_of(r.caps, cell.ch), n).size()) : plain;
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
  std::string insert = !caps.ich1.empty() ? caps.ich1 : !caps.ich.empty() ? param(caps.ich, 1) : "";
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

// ------------------------------------------------------------ scrolling

bool row_known_same(const Renderer& r, const VideoMemory& v, int row, int shown_row) {
  for (int c = 0; c < kScreenCols; ++c)
    if (!r.known[shown_row][c] || !same(r.shown[shown_row][c], v.cells[row][c])) return false;
  return true;
}

struct ScrollPlan {
  int shift = 0;  // > 0: the rows moved up by shift; < 0: down
  int first = 0, last = -1;  // the target rows that the scroll fills
};

// The longest block of rows that the terminal shows, moved.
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

// Blanks in black from col to the end of the row, written: an erase in
// black is kept by some terminals as cells without a colour (tmux), whatever
// bce says. The last cell of a terminal that scrolls there is left out.
void paint_row_tail(Renderer* r, int row, int col, std::string* out) {
  int n = r->cols - col;
  if (r->caps.wraps_at_once && row == r->lines - 1) --n;
  if (n <= 0) return;
  write_pen(r, pen_of(0x00, r->caps), out);
  r->row = r->col = -1;
  *out += param2(r->caps.cup, row, col);
  std::string rep = n > 1 ? param2(r->caps.rep, ' ', n - 1) : "";
  if (!rep.empty() && rep.size() + 1 < static_cast<size_t>(n))
    *out += " " + rep;
  else
    out->append(static_cast<size_t>(n), ' ');
}

void set_region(Renderer* r, int top, int bottom, std::string* out) {
  if (r->region_top == top && r->region_bottom == bottom) return;
  *out += param2(r->caps.csr, top, bottom);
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

// ------------------------------------------------------------ the frame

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
  std::vector<Piece> pieces;
  for (int row = 0; row < kScreenRows; ++row) plan_row(*r, v, row, &pieces);
  write_pieces(r, v, pieces, out);
  write_cursor(r, v, out);
}

// The notice's phrases laid out in lines of the width: joined while they
// fit, a phrase too wide broken between its words ("80 x 25" is one), a word
// too wide cut. False when a word was cut or the lines are more than height.
bool lay_out_notice(const std::vector<std::vector<std::string>>& phrases, const char* joiner, size_t width,
                    size_t height, std::vector<std::string>* lines) {
  lines->assign(1, "");
  bool cut = false;
  auto add = [&](const std::string& text, const char* gap) {
    std::string& line = lines->back();
    if (line.empty() || line.size() + strlen(gap) + text.size() > width) {
      if (!line.empty()) lines->emplace_back();
      std::string rest = text;
      while (rest.size() > width) {
        cut = true;
        lines->back() = rest.substr(0, width);
        lines->emplace_back();
        rest.erase(0, width);
      }
      lines->back() = rest;
    } else {
      line += gap + text;
    }
  };
  for (const std::vector<std::string>& words : phrases) {
    std::string whole;
    for (const std::string& w : words) whole += (whole.empty() ? "" : " ") + w;
    const std::string& line = lines->back();
    if ((line.empty() ? 0 : line.size() + strlen(joiner)) + whole.size() <= width) {
      add(whole, joiner);
      continue;
    }
    if (!line.empty()) lines->emplace_back();
    for (const std::string& w : words) add(w, " ");
  }
  return !cut && lines->size() <= height;
}

// The notice, in the longest of its forms that fits the terminal: the size
// it needs, the size it has, and the key that ends MIVO. The shortest form,
// cut to the terminal, for the smallest sizes.
void write_notice(Renderer* r, std::string* out) {
  char size_text[32];
  snprintf(size_text, sizeof size_text, "%d x %d", r->cols, r->lines);
  const std::string size = size_text;
  const struct {
    std::vector<std::vector<std::string>> phrases;
    const char* joiner;
  } forms[] = {
      {{{"mivo", "needs", "a", "terminal"},
        {"of", "80 x 25", "characters;"},
        {"this", "one", "is", size + "."},
        {"Alt-X", "ends", "mivo."}},
       " "},
      {{{"mivo", "needs", "80 x 25;"}, {"this", "is", size + "."}, {"Alt-X", "ends", "mivo."}}, " "},
      {{{"size", size}, {"need", "80 x 25"}, {"Alt-X", "quits"}}, "; "},
      {{{size}, {"80 x 25"}, {"Alt-X"}}, "; "},
  };
  const size_t width = r->cols > 0 ? static_cast<size_t>(r->cols) : 1;
  const size_t height = r->lines > 0 ? static_cast<size_t>(r->lines) : 1;
  std::vector<std::string> lines;
  for (const auto& form : forms)
    if (lay_out_notice(form.phrases, form.joiner, width, height, &lines)) break;
  // A terminal that scrolls at its last cell gets one cell less there.
  const bool short_corner = r->caps.wraps_at_once;
  *out += r->caps.sgr0;
  *out += r->caps.clear;
  for (size_t i = 0; i < lines.size() && i < height; ++i) {
    std::string& line = lines[i];
    if (short_corner && i + 1 == height && line.size() >= width) line.resize(width - 1);
    *out += param2(r->caps.cup, static_cast<int>(i), 0);
    *out += line;
  }
  *out += r->caps.civis;
  renderer_forget(r);
  r->cursor_visible = 0;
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

std::string term_strip_padding(const std::string& seq) {
  std::string out;
  for (size_t i = 0; i < seq.size(); ++i) {
    if (seq[i] == '$' && i + 1 < seq.size() && seq[i + 1] == '<') {
      size_t j = i + 2;
      while (j < seq.size() && ((seq[j] >= '0' && seq[j] <= '9') || seq[j] == '.' || seq[j] == '*' || seq[j] == '/'))
        ++j;
      if (j < seq.size() && seq[j] == '>') {
        i = j;
        continue;
      }
    }
    out += seq[i];
  }
  return out;
}

TermLoad term_caps_load(const char* term, TermCaps* caps) {
  int err = 0;
  if (setupterm(term, -1, &err) != 0) return TermLoad::kUnknown;
  caps->cup = cap("cup");
  if (caps->cup.empty()) {
    del_curterm(set_curterm(nullptr));
    return TermLoad::kNoCursor;
  }
  caps->hpa = cap("hpa");
  caps->vpa = cap("vpa");
  caps->home = cap("home");
  caps->cr = cap("cr");
  caps->cuf = cap("cuf");
  caps->cub = cap("cub");
  caps->cuu = cap("cuu");
  caps->cud = cap("cud");
  caps->cuf1 = cap("cuf1");
  caps->cub1 = cap("cub1");
  caps->cuu1 = cap("cuu1");
  caps->cud1 = cap("cud1");
  caps->csr = cap("csr");
  caps->ind = cap("ind");
  caps->ri = cap("ri");
  if (caps->csr.empty() || caps->ind.empty() || caps->ri.empty()) caps->csr.clear();
  caps->rep = cap("rep");
  caps->el = cap("el");
  caps->smul = cap("smul");
  caps->smacs = cap("smacs");
  caps->rmacs = cap("rmacs");
  caps->acsc = cap("acsc");
  caps->enacs = cap("enacs");
  if (caps->rmacs.empty() || caps->acsc.empty()) caps->smacs.clear();
  caps->ich1 = cap("ich1");
  caps->ich = cap("ich");
  caps->smir = cap("smir");
  caps->rmir = cap("rmir");
  caps->bce = flag("bce");
  caps->wraps_at_once = flag("am") && !flag("xenl");
  caps->sgr0 = cap("sgr0");
  caps->setaf = cap("setaf");
  caps->setab = cap("setab");
  caps->bold = cap("bold");
  caps->blink = cap("blink");
  caps->rev = cap("rev");
  caps->civis = cap("civis");
  caps->cnorm = cap("cnorm");
  caps->smcup = cap("smcup");
  caps->rmcup = cap("rmcup");
  caps->clear = cap("clear");
  caps->bel = cap("bel");
  int colours = tigetnum("colors");
  caps->colours = caps->setaf.empty() || caps->setab.empty() || colours < 8 ? 0 : colours >= 16 ? 16 : 8;
  // Everything needed is copied out: the entry itself can go.
  del_curterm(set_curterm(nullptr));
  return TermLoad::kLoaded;
}

void term_caps_apply_no_color(TermCaps* caps, const char* no_color) {
  if (no_color != nullptr && *no_color != '\0') caps->colours = 0;
}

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
  if (!caps.csr.empty()) s += param2(caps.csr, 0, r.lines - 1);
  // Without an alternate screen MIVO's picture would stay under what comes
  // next: the end note, a fatal message, a child program.
  if (caps.smcup.empty() || caps.rmcup.empty()) s += caps.clear;
  s += caps.cnorm;
  return s;
}
