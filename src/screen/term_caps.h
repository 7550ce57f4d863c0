// The sequences of one terminal, read once from its terminfo entry.
#pragma once

#include <string>

// An empty string is a capability the terminal lacks.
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
// A capability with its one or two parameters filled in; "" for a lacking one.
std::string term_param(const std::string& seq, int a);
std::string term_param2(const std::string& seq, int a, int b);
