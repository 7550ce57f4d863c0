#include "screen/renderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/code_page.h"
#include "screen/cp437.h"

namespace {

// A small terminal: what the renderer's bytes leave on a screen of the size
// given, with the SGR state of every cell. It speaks xterm's sequences, the
// VT100 line-drawing set as a set designated into G0 or G1 (both start as
// ASCII, as in xterm and tmux) and invoked by SI or SO, and wraps as the
// terminal does: with xenl the cursor waits after the last column; without
// it, it wraps at once.
struct Xterm {
  int lines, cols;
  bool xenl = true;
  std::vector<std::vector<std::string>> glyph;
  std::vector<std::vector<TermPen>> pen;
  int row = 0, col = 0, top = 0, bottom;
  bool wrap = false, insert = false;
  bool shift_out = false;  // SO: G1 is in use, else G0
  bool g0_lines = false;   // ESC ( 0
  bool g1_lines = false;   // ESC ) 0
  TermPen cur;
  std::string last;
  int writes = 0, scrolls = 0;

  Xterm(int l, int c) : lines(l), cols(c), bottom(l - 1) {
    glyph.assign(l, std::vector<std::string>(c, "?"));
    pen.assign(l, std::vector<TermPen>(c));
  }
  void scroll_up() {
    ++scrolls;
    for (int r = top; r < bottom; ++r) glyph[r] = glyph[r + 1], pen[r] = pen[r + 1];
    glyph[bottom].assign(cols, "?");  // tmux does not fill it with a colour
  }
  void scroll_down() {
    for (int r = bottom; r > top; --r) glyph[r] = glyph[r - 1], pen[r] = pen[r - 1];
    glyph[top].assign(cols, "?");
  }
  void newline() {
    if (row == bottom) scroll_up(); else if (row < lines - 1) ++row;
  }
  static std::string line_glyph(char c) {
    switch (c) {
      case 'q': return "─";
      case 'x': return "│";
      case 'l': return "┌";
      case 'k': return "┐";
      case 'm': return "└";
      case 'j': return "┘";
      case 't': return "├";
      case 'u': return "┤";
      case 'v': return "┴";
      case 'w': return "┬";
      case 'n': return "┼";
      case 'a': return "▒";
      case '0': return "█";
      default: return std::string(1, c);
    }
  }
  void put(std::string g) {
    if ((shift_out ? g1_lines : g0_lines) && g.size() == 1) g = line_glyph(g[0]);
    if (wrap) {
      col = 0;
      newline();
      wrap = false;
    }
    ASSERT_TRUE(row >= 0 && row < lines && col >= 0 && col < cols) << row << "," << col;
    if (insert) {
      glyph[row].insert(glyph[row].begin() + col, g);
      glyph[row].pop_back();
      pen[row].insert(pen[row].begin() + col, cur);
      pen[row].pop_back();
    }
    glyph[row][col] = g;
    pen[row][col] = cur;
    last = g;
    if (col < cols - 1) {
      ++col;
    } else if (xenl) {
      wrap = true;
    } else {
      col = 0;
      newline();
    }
  }
  void sgr(const std::vector<int>& ps) {
    if (ps.empty()) cur = TermPen{};
    for (int p : ps) {
      if (p == 0) cur = TermPen{};
      else if (p == 1) cur.bold = true;
      else if (p == 4) cur.ul = true;
      else if (p == 5) cur.blink = true;
      else if (p == 7) cur.rev = true;
      else if (p == 10 || p == 11) continue;  // the ANSI fonts: not used here
      else if (p >= 30 && p <= 37) cur.fg = p - 30;
      else if (p >= 90 && p <= 97) cur.fg = p - 90 + 8;
      else if (p >= 40 && p <= 47) cur.bg = p - 40;
      else ADD_FAILURE() << "SGR " << p;
    }
  }
  // The cell an erase leaves: a blank in the background colour (bce).
  void erase_cell(int r, int c) {
    glyph[r][c] = " ";
    pen[r][c] = TermPen{};
    pen[r][c].bg = cur.bg;
  }
  void feed(const std::string& s) {
    ++writes;
    for (size_t i = 0; i < s.size();) {
      unsigned char b = static_cast<unsigned char>(s[i]);
      if (b == 0x1b && i + 1 < s.size() && s[i + 1] == '[') {
        size_t j = i + 2;
        bool priv = j < s.size() && s[j] == '?';
        if (priv) ++j;
        std::vector<int> ps;
        std::string num;
        while (j < s.size() && (isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';')) {
          if (s[j] == ';') ps.push_back(num.empty() ? 0 : atoi(num.c_str())), num.clear();
          else num += s[j];
          ++j;
        }
        if (!num.empty() || !ps.empty()) ps.push_back(num.empty() ? 0 : atoi(num.c_str()));
        char f = s[j];
        int p1 = ps.empty() ? 1 : ps[0] == 0 ? 1 : ps[0];
        if (!priv) wrap = wrap && f == 'm';
        if (priv) {
        } else if (f == 'H') {
          row = p1 - 1;
          col = ps.size() > 1 ? ps[1] - 1 : 0;
        } else if (f == 'G') {
          col = p1 - 1;
        } else if (f == 'd') {
          row = p1 - 1;
        } else if (f == 'C') {
          col = std::min(cols - 1, col + p1);
        } else if (f == 'D') {
          col = std::max(0, col - p1);
        } else if (f == 'A') {
          row = row >= top ? std::max(top, row - p1) : std::max(0, row - p1);
        } else if (f == 'B') {
          row = row <= bottom ? std::min(bottom, row + p1) : std::min(lines - 1, row + p1);
        } else if (f == 'r') {
          top = p1 - 1;
          bottom = ps.size() > 1 ? ps[1] - 1 : lines - 1;
          row = col = 0;
        } else if (f == 'm') {
          sgr(ps);
        } else if (f == 'b') {
          for (int k = 0; k < p1; ++k) put(last);
        } else if (f == 'J') {
          for (int r = 0; r < lines; ++r)
            for (int c = 0; c < cols; ++c) erase_cell(r, c);
        } else if (f == 'K') {
          for (int c = col; c < cols; ++c) erase_cell(row, c);
        } else if (f == '@') {
          for (int k = 0; k < p1; ++k) {
            glyph[row].insert(glyph[row].begin() + col, " ");
            glyph[row].pop_back();
            pen[row].insert(pen[row].begin() + col, cur);
            pen[row].pop_back();
          }
        } else if ((f == 'h' || f == 'l') && p1 == 4) {
          insert = f == 'h';
        } else if ((f == 'h' || f == 'l') && p1 == 34) {  // screen's cursor shape
        } else if (f == 'c') {  // the Linux console's cursor shape
        } else {
          ADD_FAILURE() << "CSI " << f;
        }
        i = j + 1;
      } else if (b == 0x1b && i + 1 < s.size() && s[i + 1] == 'M') {
        if (row == top) scroll_down(); else if (row > 0) --row;
        wrap = false;
        i += 2;
      } else if (b == 0x1b && i + 2 < s.size() && (s[i + 1] == '(' || s[i + 1] == ')')) {
        (s[i + 1] == '(' ? g0_lines : g1_lines) = s[i + 2] == '0';
        i += 3;
      } else if (b == 0x1b && i + 1 < s.size() && (s[i + 1] == '7' || s[i + 1] == '8')) {
        i += 2;
      } else if (b == 0x0e || b == 0x0f) {
        shift_out = b == 0x0e;
        ++i;
      } else if (b == '\n') {
        newline();
        wrap = false;
        ++i;
      } else if (b == '\r') {
        col = 0, wrap = false, ++i;
      } else if (b == '\b') {
        if (col > 0) --col;
        wrap = false, ++i;
      } else if (b == '$' && i + 1 < s.size() && s[i + 1] == '<') {
        ADD_FAILURE() << "padding written as text";
        ++i;
      } else if (b < 0x20) {
        ADD_FAILURE() << "control " << int(b);
        ++i;
      } else {
        size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
        put(s.substr(i, n));
        i += n;
      }
    }
  }
  // The row's glyphs from col, as text.
  std::string text(int r, int c, int n) const {
    std::string t;
    for (int k = c; k < c + n && k < cols; ++k) t += glyph[r][k];
    return t;
  }
};

std::string utf8_of(uint8_t ch) {
  std::string s;
  dos_utf8_append(cp437_to_unicode(ch), &s);
  return s;
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(load("xterm-256color")); }
  bool load(const char* name) {
    r = Renderer{};
    if (term_caps_load(name, &r.caps) != TermLoad::kLoaded) return false;
    r.caps.utf8 = true;
    video_reset();
    return true;
  }
  std::string frame() {
    std::string out;
    renderer_frame(&r, Video, &out);
    term.feed(out);
    return out;
  }
  // What the terminal shows is video memory, cell by cell: the glyph, the
  // background, and for a visible glyph the foreground too.
  // What the terminal shows is video memory, cell by cell: the glyph, the
  // background, and for a visible glyph the foreground, bold and blink; on
  // a monochrome terminal reverse for a background and bold for bright.
  void expect_shows_video() {
    const int colours = r.caps.colours;
    for (int row = 0; row < kScreenRows; ++row)
      for (int col = 0; col < kScreenCols; ++col) {
        Cell c = Video.cells[row][col];
        int fg = c.attr & 15, bg = (c.attr >> 4) & 7;
        bool blink = (c.attr & 0x80) != 0;
        bool blank = c.ch == ' ' || c.ch == 0 || (fg == bg && !blink);
        SCOPED_TRACE(testing::Message() << "row " << row << " col " << col);
        ASSERT_EQ(term.glyph[row][col], blank ? " " : utf8_of(c.ch));
        const TermPen& p = term.pen[row][col];
        constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        if (colours == 0) {
          ASSERT_EQ(p.rev, bg != 0);
        } else {
          ASSERT_EQ(p.bg, ansi[bg]);
          ASSERT_FALSE(p.rev);
        }
        if (blank) continue;
        if (colours == 16) {
          ASSERT_EQ(p.fg, fg < 8 ? ansi[fg] : ansi[fg - 8] + 8);
        }
        if (colours == 8) {
          ASSERT_EQ(p.fg, ansi[fg & 7]);
        }
        if (colours < 16) {
          ASSERT_EQ(p.bold, fg >= 8);
        }
        ASSERT_EQ(p.blink, blink);
      }
    if (Video.cursor_row >= 0 && Video.cursor_row < kScreenRows) {
      EXPECT_EQ(term.row, Video.cursor_row);
      EXPECT_EQ(term.col, Video.cursor_col);
    }
  }
  // Beyond the screen, on a larger terminal: blanks in the DOS screen's
  // black, the default colours on a monochrome terminal.
  void expect_blank_around() {
    const int black = r.caps.colours == 0 ? -1 : 0;
    for (int row = 0; row < term.lines; ++row)
      for (int col = 0; col < term.cols; ++col)
        if (row >= kScreenRows || col >= kScreenCols) {
          ASSERT_EQ(term.glyph[row][col], " ") << row << "," << col;
          ASSERT_EQ(term.pen[row][col].bg, black) << row << "," << col;
          ASSERT_FALSE(term.pen[row][col].rev) << row << "," << col;
        }
  }
  void resize(int lines, int cols) {
    r.lines = lines;
    r.cols = cols;
    renderer_forget(&r);
    term = Xterm(lines, cols);
  }
  void fill_list(int first_entry) {
    for (int row = 0; row < kScreenRows; ++row)
      for (int col = 0; col < kScreenCols; ++col) video_put(row, col, ' ', 0x1F);
    for (int col = 0; col < kScreenCols; ++col) video_put(0, col, 0xCD, 0x1E);
    for (int row = 2; row < 22; ++row) {
      std::string line = std::to_string(1000 + first_entry + row);
      line.insert(0, 1, 'F');  // not "F" + text: GCC 12 at -O3 warns falsely on that
      line += ".ARC   " + std::to_string((row + first_entry) * 37);
      for (size_t i = 0; i < line.size(); ++i) video_put(row, 3 + static_cast<int>(i), line[i], 0x1E);
    }
  }
  Renderer r;
  Xterm term{kScreenRows, kScreenCols};
};

// The SGR sequences in the bytes: ESC [, digits and semicolons, m.
int count_sgr(const std::string& s) {
  int n = 0;
  for (size_t at = s.find("\x1b["); at != std::string::npos; at = s.find("\x1b[", at + 1)) {
    size_t end = s.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && s[end] == 'm') ++n;
  }
  return n;
}

TEST_F(RendererTest, FirstFrameWritesEveryCellAndLaterFramesOnlyTheChanges) {
  fill_list(0);
  Video.cursor_row = 25;  // hidden
  frame();
  expect_shows_video();
  struct Case {
    const char* what;
    void (*change)();
    const char* bytes;
  } cases[] = {
      {"nothing changed", [] {}, ""},
      {"one cell", [] { video_put(5, 10, 'X', 0x4F); }, "\x1b[6;11H\x1b[97;41mX"},
      {"a run of one attribute, next to the last change",
       [] {
         const char* t = "HELLO";
         for (int i = 0; i < 5; ++i) video_put(5, 11 + i, static_cast<uint8_t>(t[i]), 0x4F);
       },
       "HELLO"},
      {"back to the first attribute", [] { video_put(5, 10, 'F', 0x1E); }, "\x1b[6D\x1b[93;44mF"},
      {"a blank in another foreground needs no colour", [] { video_put(5, 11, ' ', 0x14); }, " "},
      {"an ASCII run is repeated", [] {
         for (int c = 20; c < 60; ++c) video_put(7, c, '-', 0x1E);
       }, "\n\n\x1b[8C-\x1b[39b"},
      {"a line glyph is never repeated by REP", [] {
         for (int c = 20; c < 26; ++c) video_put(8, c, 0xC4, 0x1E);
       }, "\n\x1b[21G\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80"},
      {"the cursor shown", [] { Video.cursor_row = 3, Video.cursor_col = 4; }, "\x1b[4;5H\x1b[?12l\x1b[?25h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    std::string out = frame();
    EXPECT_EQ(out, c.bytes);
    expect_shows_video();
  }
}

TEST_F(RendererTest, OneSgrPerAttributeRunAndNoResetAtTheEnd) {
  frame();
  const char* text = "ABCDEFGHIJ";
  for (int i = 0; i < 10; ++i) video_put(3, 10 + i, static_cast<uint8_t>(text[i]), i < 5 ? 0x1E : 0x70);
  std::string out = frame();
  EXPECT_EQ(count_sgr(out), 2) << out;
  EXPECT_EQ(out.find("\x1b[0m"), std::string::npos);
  EXPECT_FALSE(out.ends_with("\x1b[m"));
  expect_shows_video();
}

TEST_F(RendererTest, AOneRowMoveOfTheListIsATerminalScroll) {
  fill_list(0);
  Video.cursor_row = 25;
  frame();
  bool first = true;
  for (int step : {1, 2, 3, 2, 1}) {
    SCOPED_TRACE(step);
    fill_list(step);
    std::string scrolled = frame();
    expect_shows_video();
    // An index or a reverse index in the region of the list rows, set once
    // and kept, and the row that came in.
    if (first) {
      EXPECT_NE(scrolled.find("\x1b[3;22r"), std::string::npos) << scrolled;
    }
    first = false;
    EXPECT_TRUE(scrolled.find('\n') != std::string::npos || scrolled.find("\x1bM") != std::string::npos);
    EXPECT_LT(scrolled.size(), 50u) << scrolled;
  }
}

// On the reference terminals, the Linux console, a monochrome vt100 and a
// terminal that wraps at once: runs, blanks, tails of blanks to the end of
// a row, blocks that moved.
TEST_F(RendererTest, RandomChangesAlwaysLeaveTheScreenAsVideoMemory) {
  for (const char* name : {"xterm-256color", "xterm", "screen", "screen-256color", "linux", "vt100", "ansi"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(load(name));
    term = Xterm(kScreenRows, kScreenCols);
    term.xenl = !r.caps.wraps_at_once;
    srand(7);
    for (int step = 0; step < 200; ++step) {
      int changes = rand() % 40;
      for (int i = 0; i < changes; ++i) {
        int row = rand() % kScreenRows, col = rand() % kScreenCols;
        int n = 1 + rand() % 30;
        int kind = rand() % 4;
        uint8_t ch = static_cast<uint8_t>(kind == 0 ? rand() % 256 : kind == 1 ? ' ' : 'a' + rand() % 3);
        uint8_t attr = static_cast<uint8_t>(rand() % 2 ? 0x1E : rand() % 256);
        if (rand() % 8 == 0) n = kScreenCols;  // to the end of the row
        for (int k = 0; k < n; ++k) video_put(row, col + k, ch, attr);
      }
      if (step % 17 == 0) {  // a block moved
        for (int row = 3; row < 20; ++row)
          for (int col = 0; col < kScreenCols; ++col) Video.cells[row][col] = Video.cells[row + 1][col];
      }
      Video.cursor_row = rand() % 26;
      Video.cursor_col = rand() % kScreenCols;
      frame();
      ASSERT_NO_FATAL_FAILURE(expect_shows_video()) << "step " << step;
      // Without a scroll region, no scroll is ever meant.
      if (r.caps.csr.empty()) {
        ASSERT_EQ(term.scrolls, 0) << "step " << step;
      }
    }
  }
}

TEST_F(RendererTest, EightColoursDrawBrightAsBoldAndMonochromeAsReverse) {
  struct Case {
    const char* term;
    uint8_t attr;
    const char* sgr;
  } cases[] = {
      {"xterm", 0x1E, "\x1b[1;33;44mQ"},
      {"xterm", 0x17, "\x1b[37;44mQ"},
      {"xterm-256color", 0x1E, "\x1b[93;44mQ"},
      // No way to hide the cursor: it goes back to the last cell.
      {"xterm-mono", 0x1E, "\x1b[1;7mQ\x1b[25;80H"},
      {"xterm-mono", 0x0F, "\x1b[1mQ\x1b[25;80H"},
      {"xterm", 0x87, "\x1b[5;37mQ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.attr));
    ASSERT_TRUE(load(c.term));
    term = Xterm(kScreenRows, kScreenCols);
    Video.cursor_row = 25;
    frame();
    video_put(4, 4, 'Q', c.attr);
    std::string out = frame();
    EXPECT_EQ(out, std::string("\x1b[5;5H") + c.sgr);
  }
}

// NO_COLOR set and not empty: as on a monochrome terminal, bar and marks
// in reverse, bold and underline.
TEST_F(RendererTest, NoColorDrawsAsOnAMonochromeTerminal) {
  struct Case {
    const char* no_color;
    const char* sgr;
  } cases[] = {{"1", "\x1b[1;7m"}, {"yes please", "\x1b[1;7m"}, {"", "\x1b[93;44m"}, {nullptr, "\x1b[93;44m"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.no_color ? c.no_color : "unset");
    ASSERT_TRUE(load("xterm-256color"));
    term_caps_apply_no_color(&r.caps, c.no_color);
    term = Xterm(kScreenRows, kScreenCols);
    Video.cursor_row = 25;
    frame();
    video_put(4, 4, 'Q', 0x1E);
    video_put(5, 4, 'R', 0x4C);  // a tagged entry under the bar
    std::string out = frame();
    EXPECT_NE(out.find(std::string(c.sgr) + "Q"), std::string::npos) << out;
    expect_shows_video();
  }
}

// Without civis (vt100, ansi, xterm-mono) a hidden cursor is parked in the
// screen's last cell after every frame, not left where the last write ended.
TEST_F(RendererTest, ACursorThatCannotBeHiddenWaitsInTheLastCell) {
  for (const char* name : {"vt100", "ansi", "xterm-mono", "xterm-256color"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(load(name));
    const bool parks = r.caps.civis.empty();
    term = Xterm(kScreenRows, kScreenCols);
    term.xenl = !r.caps.wraps_at_once;
    fill_list(0);
    Video.cursor_row = 25;
    frame();
    EXPECT_EQ(term.row == 24 && term.col == 79, parks) << term.row << "," << term.col;
    video_put(5, 10, 'X', 0x4F);
    frame();
    EXPECT_EQ(term.row == 24 && term.col == 79, parks) << term.row << "," << term.col;
    EXPECT_EQ(term.scrolls, 0);
    // A cursor that shows is where video memory has it.
    Video.cursor_row = 3, Video.cursor_col = 7;
    frame();
    EXPECT_EQ(term.row * 100 + term.col, 307);
  }
}

TEST_F(RendererTest, ASmallTerminalGetsTheNoticeAndAResizeRepaints) {
  fill_list(0);
  frame();
  r.lines = 20;
  r.cols = 50;
  term = Xterm(20, 50);
  std::string notice = frame();
  EXPECT_EQ(term.glyph[0][0] + term.glyph[0][1] + term.glyph[0][2] + term.glyph[0][3], "mivo");
  EXPECT_NE(notice.find("\x1b[2;1Hthis one is 50 x 20"), std::string::npos) << notice;
  EXPECT_TRUE(renderer_too_small(r));
  r.lines = 25;
  r.cols = 80;
  term = Xterm(25, 80);  // every cell unknown: the repaint must write them all
  frame();
  EXPECT_FALSE(renderer_too_small(r));
  expect_shows_video();
}

TEST_F(RendererTest, WithoutUtf8LinesComeFromTheTerminalsLineSetOrAsciiLookAlikes) {
  struct Case {
    const char* term;
    bool line_set;
    const char* shown;
  } cases[] = {
      {"xterm", true, "┌──┐│▒#"},  // no block in its set: the look-alike
      // The types that switch with SO, whose G1 is the line set once enacs
      // has chosen it.
      {"vt100", true, "┌──┐│▒#"},
      {"linux", true, "┌──┐│▒█"},
      {"screen", true, "┌──┐│▒█"},
      {"screen-256color", true, "┌──┐│▒█"},
      {"tmux-256color", true, "┌──┐│▒█"},
      {"xterm-mono", true, "┌──┐│▒#"},
      {"xterm", false, "+=-+|##"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.line_set ? "" : " without its line set"));
    ASSERT_TRUE(load(c.term));
    r.caps.utf8 = false;
    if (!c.line_set) r.caps.smacs.clear();
    term = Xterm(kScreenRows, kScreenCols);
    Video.cursor_row = 25;
    frame();
    const uint8_t glyphs[] = {0xC9, 0xCD, 0xC4, 0xBB, 0xB3, 0xB1, 0xDB, 'A', 'b'};
    for (int i = 0; i < 9; ++i) video_put(2, 2 + i, glyphs[i], 0x1E);
    std::string out = frame();
    EXPECT_EQ(term.text(2, 2, 9), std::string(c.shown) + "Ab") << out;
    for (char ch : out) EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << out;
    // The letters after the lines are letters again.
    video_put(3, 2, 'q', 0x1E);
    frame();
    EXPECT_EQ(term.glyph[3][2], "q");
    // A program run on the normal screen chose other sets; back from it,
    // the whole screen is drawn again with lines.
    term.feed("\x1b(B\x1b)B\x0f");
    renderer_forget(&r);
    frame();
    EXPECT_EQ(term.text(2, 2, 9), std::string(c.shown) + "Ab");
  }
}

// On a terminal that erases in the colour set (xterm), one that does not
// (screen) and a monochrome one.
TEST_F(RendererTest, LargerTerminalsShowTheScreenTopLeftInBlackAndGetTheirWholeScrollRegionBack) {
  struct Case {
    int lines, cols;
    const char* region;
  } cases[] = {{40, 80, "\x1b[1;40r"}, {25, 100, "\x1b[1;25r"}, {40, 100, "\x1b[1;40r"}, {60, 200, "\x1b[1;60r"}};
  for (const char* name : {"xterm-256color", "screen", "xterm-mono"}) {
    ASSERT_TRUE(load(name));
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << name << " " << c.cols << " x " << c.lines);
      resize(c.lines, c.cols);
      fill_list(0);
      Video.cursor_row = 25;
      frame();
      ASSERT_NO_FATAL_FAILURE(expect_shows_video());
      ASSERT_NO_FATAL_FAILURE(expect_blank_around());
      // A scroll of the list keeps to the list's rows.
      fill_list(1);
      frame();
      ASSERT_NO_FATAL_FAILURE(expect_shows_video());
      ASSERT_NO_FATAL_FAILURE(expect_blank_around());
      std::string leave = renderer_leave(r);
      EXPECT_NE(leave.find(c.region), std::string::npos) << leave;
      term.feed(leave);
      EXPECT_EQ(term.top, 0);
      EXPECT_EQ(term.bottom, c.lines - 1);
    }
    // From 80 x 40 down to 80 x 25 and up again: each way back is for the
    // size of its moment, and what the resize uncovered is black again.
    resize(25, 80);
    frame();
    EXPECT_NE(renderer_leave(r).find("\x1b[1;25r"), std::string::npos);
    resize(40, 80);
    frame();
    expect_shows_video();
    ASSERT_NO_FATAL_FAILURE(expect_blank_around());
    EXPECT_NE(renderer_leave(r).find("\x1b[1;40r"), std::string::npos);
  }
}

TEST_F(RendererTest, PaddingIsNeverWrittenAsText) {
  struct Case {
    const char* seq;
    const char* stripped;
  } cases[] = {
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
      {"\x1b[m\x0f$<2>", "\x1b[m\x0f"},
      {"$<5*/>\x1b[K", "\x1b[K"},
      {"\x1b[%i%p1%d;%p2%dr$<1.5>", "\x1b[%i%p1%d;%p2%dr"},
      {"cost $<x> and $", "cost $<x> and $"},  // not padding: kept
  };
  for (const Case& c : cases) EXPECT_EQ(term_strip_padding(c.seq), c.stripped) << c.seq;
  for (const char* name : {"vt100", "vt102"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(load(name));
    term = Xterm(kScreenRows, kScreenCols);
    fill_list(0);
    std::string out = frame();
    fill_list(1);
    out += frame();
    out += renderer_leave(r);
    EXPECT_EQ(out.find("$<"), std::string::npos);
    term.feed(renderer_leave(r));
  }
}

TEST_F(RendererTest, WithoutAnAlternateScreenTheEndClearsThePicture) {
  struct Case {
    const char* term;
    bool cleared;
  } cases[] = {{"linux", true}, {"vt100", true}, {"vt220", true}, {"xterm-256color", false}, {"screen", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    ASSERT_TRUE(load(c.term));
    term = Xterm(kScreenRows, kScreenCols);
    fill_list(0);
    frame();
    ASSERT_NO_FATAL_FAILURE(expect_shows_video());
    term.feed(renderer_leave(r));
    bool blank = true;
    for (int row = 0; row < kScreenRows; ++row) blank = blank && term.text(row, 0, kScreenCols) == std::string(80, ' ');
    EXPECT_EQ(blank, c.cleared);
    if (c.cleared) {
      EXPECT_EQ(term.row * 1000 + term.col, 0);
    }
  }
}

TEST_F(RendererTest, MonochromeHidesBlackOnBlackAndMarksRedUnderTheBar) {
  for (const char* name : {"xterm-mono", "vt220", "vt100"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(load(name));
    term = Xterm(kScreenRows, kScreenCols);
    Video.cursor_row = 25;
    frame();
    video_put(1, 0, 0xB3, 0x00);   // a frame in black on black
    video_put(1, 79, 0xB3, 0x00);
    video_put(5, 10, 'A', 0x4B);   // an entry under the bar
    video_put(6, 10, 'B', 0x1C);   // a tagged one under the bar
    video_put(7, 10, 'C', 0x03);   // an entry
    video_put(8, 10, 'D', 0x0C);   // a tagged one
    frame();
    EXPECT_EQ(term.glyph[1][0], " ");
    EXPECT_EQ(term.glyph[1][79], " ");
    const TermPen& bar = term.pen[5][10];
    const TermPen& bar_tagged = term.pen[6][10];
    EXPECT_TRUE(bar.rev && bar_tagged.rev);
    EXPECT_FALSE(bar == bar_tagged);
    EXPECT_FALSE(term.pen[7][10] == term.pen[8][10]);
    expect_shows_video();
  }
}

TEST_F(RendererTest, ATerminalThatWrapsAtOnceNeverScrollsAtTheLastCell) {
  ASSERT_TRUE(load("ansi"));
  ASSERT_TRUE(r.caps.wraps_at_once);
  term.xenl = false;
  fill_list(0);
  video_put(24, 78, 'Y', 0x4F);
  video_put(24, 79, 'Z', 0x1E);
  Video.cursor_row = 25;
  frame();
  EXPECT_EQ(term.scrolls, 0);
  ASSERT_NO_FATAL_FAILURE(expect_shows_video());
  for (uint8_t ch : {'W', ' ', 'X'}) {
    video_put(24, 79, ch, 0x70);
    frame();
    EXPECT_EQ(term.scrolls, 0);
    ASSERT_NO_FATAL_FAILURE(expect_shows_video());
  }
  // The notice, at sizes whose last line reaches the corner.
  for (auto [lines, cols] : {std::pair{2, 19}, {1, 5}, {3, 12}}) {
    SCOPED_TRACE(testing::Message() << cols << " x " << lines);
    resize(lines, cols);
    frame();
    EXPECT_EQ(term.scrolls, 0);
    const std::string size = std::to_string(cols) + " x " + std::to_string(lines);
    std::string shown;
    for (int row = 0; row < lines; ++row) shown += term.text(row, 0, cols);
    EXPECT_NE(shown.find(size.substr(0, cols - 1)), std::string::npos) << shown;
  }
}

// The notice at every size up to 200 x 60: it keeps inside the terminal,
// shows the size it has wherever that fits on a row, and that Alt-X ends
// MIVO from 12 x 3 up; in its full words where there is room.
TEST_F(RendererTest, TheNoticeFitsEverySmallSize) {
  for (int lines = 1; lines <= 60; ++lines)
    for (int cols = 1; cols <= 200; ++cols) {
      if (lines >= kScreenRows && cols >= kScreenCols) continue;
      SCOPED_TRACE(testing::Message() << cols << " x " << lines);
      resize(lines, cols);
      frame();
      std::string shown;
      for (int row = 0; row < lines; ++row) shown += term.text(row, 0, cols) + "\n";
      ASSERT_EQ(shown.find('?'), std::string::npos) << shown;
      ASSERT_NE(shown.find_first_not_of(" \n"), std::string::npos);
      const std::string size = std::to_string(cols) + " x " + std::to_string(lines);
      if (cols >= static_cast<int>(size.size())) {
        ASSERT_NE(shown.find(size), std::string::npos) << shown;
      }
      if (lines >= 3 && cols >= 12) {
        ASSERT_NE(shown.find("Alt-X"), std::string::npos) << shown;
        ASSERT_NE(shown.find("80 x 25"), std::string::npos) << shown;
      }
      if (lines >= 3 && cols >= 40) {
        ASSERT_NE(shown.find("mivo needs a terminal"), std::string::npos) << shown;
        ASSERT_NE(shown.find("this one is " + size + "."), std::string::npos) << shown;
        ASSERT_NE(shown.find("Alt-X ends mivo."), std::string::npos) << shown;
      }
    }
}

}  // namespace

// A page of a file list as MIVO shows it: 18 rows of name, size, date and
// time under a frame, the bar on one of them.
void file_page(int first, int bar) {
  for (int row = 0; row < kScreenRows; ++row)
    for (int col = 0; col < kScreenCols; ++col) video_put(row, col, ' ', 0x07);
  for (int col = 0; col < kScreenCols; ++col) video_put(3, col, 0xC4, 0x01);
  for (int i = 0; i < 18; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, " F%03d.ARC  %10d   14 Nov 23   22:13 ", first + i, (first + i) * 7919 % 5000 + 90);
    for (int k = 0; line[k]; ++k) video_put(6 + i, 17 + k, static_cast<uint8_t>(line[k]), i == bar ? 0x4B : 0x03);
  }
}

// The keys that page through a list of 300 cost little more than the
// characters that change and the colours of the two bar rows; the pictures
// stay right on every terminal, written down a column or row by row.
TEST_F(RendererTest, PagingThroughAListWritesLittleMoreThanTheChanges) {
  struct Key {
    const char* what;
    int first, bar;
    size_t most;  // on xterm-256color
  } keys[] = {
      {"PgDn", 19, 1, 285},
      {"End", 283, 17, 360},
      {"Home", 1, 0, 365},
      {"Down", 1, 1, 105},
      {"Down to the foot of the page", 1, 17, 115},
      // The list scrolls by a row: its rows are a scroll region now, whose
      // bottom margin a line feed must not cross.
      {"Down past the foot", 2, 17, 105},
      {"PgDn in the scroll region", 20, 17, 285},
  };
  for (const char* name : {"xterm-256color", "xterm", "screen", "screen-256color", "linux", "vt100", "ansi"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(load(name));
    term = Xterm(kScreenRows, kScreenCols);
    term.xenl = !r.caps.wraps_at_once;
    file_page(1, 1);
    Video.cursor_row = 25;
    frame();
    ASSERT_NO_FATAL_FAILURE(expect_shows_video());
    for (const Key& k : keys) {
      SCOPED_TRACE(k.what);
      file_page(k.first, k.bar);
      std::string out = frame();
      ASSERT_NO_FATAL_FAILURE(expect_shows_video());
      if (std::string(name) == "xterm-256color") {
        EXPECT_LE(out.size(), k.most);
      }
    }
  }
}
