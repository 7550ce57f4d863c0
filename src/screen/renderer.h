// The frame writer: what a terminal shows, kept as a copy, and the bytes
// that bring it to video memory, with the terminal's own sequences
// (terminfo) and the fewest bytes it can find.
#pragma once

#include <string>

#include "screen/video.h"

// The sequences of one terminal, from its terminfo entry; an empty string is
// a capability the terminal lacks.
// Padding ($<5>) is taken out as the entry is read: nothing here is slow
// enough to need it, and written as text it shows on the screen.
struct TermCaps {
  std::string cup, hpa, vpa, home, cr;
  std::string cuf, cub, cuu, cud, cuf1, cub1, cuu1, cud1;
  std::string csr, ind, ri, rep, el;
  std::string sgr0, setaf, setab, bold, blink, rev, smul;
  std::string civis, cnorm, smcup, rmcup, clear, bel;
  std::string smacs, rmacs, acsc;  // the line-drawing set
  std::string enacs;  // makes smacs reach the line-drawing set (its G1 chosen)
  std::string ich1, ich, smir, rmir;
  int colours = 0;  // 0 (monochrome), 8, or 16 and more
  bool bce = false;   // an erase fills with the background colour
  bool wraps_at_once = false;  // am without xenl: the last column scrolls
  bool utf8 = false;
};

enum class TermLoad { kLoaded, kUnknown, kNoCursor };

// Reads the entry of the terminal named (nullptr: $TERM): kUnknown when the
// system has none, kNoCursor when it cannot address the cursor.
TermLoad term_caps_load(const char* term, TermCaps* caps);
// A capability with its padding taken out.
std::string term_strip_padding(const std::string& seq);
// NO_COLOR (no-color.org), set and not empty: the terminal is drawn on as a
// monochrome one.
void term_caps_apply_no_color(TermCaps* caps, const char* no_color);

// The terminal's attribute state, as SGR parameters.
struct TermPen {
  int fg = -1;  // ANSI colour, -1 the default
  int bg = -1;
  bool bold = false, blink = false, rev = false, ul = false;
  bool operator==(const TermPen&) const = default;
};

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
