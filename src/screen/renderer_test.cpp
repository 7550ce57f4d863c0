#include "screen/renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "screen/cp437.h"

namespace {

// A small xterm: what the renderer's bytes leave on a screen of the size
// given, with the SGR state of every cell.
struct Xterm {
  int lines, cols;
  std::vector<std::vector<std::string>> glyph;
  std::vector<std::vector<TermPen>> pen;
  int row = 0, col = 0, top = 0, bottom;
  bool wrap = false;
  TermPen cur;
  std::string last;
  int writes = 0;

  Xterm(int l, int c) : lines(l), cols(c), bottom(l - 1) {
    glyph.assign(l, std::vector<std::string>(c, "?"));
    pen.assign(l, std::vector<TermPen>(c));
  }
  void scroll_up() {
    for (int r = top; r < bottom; ++r) glyph[r] = glyph[r + 1], pen[r] = pen[r + 1];
    glyph[bottom].assign(cols, "?");  // tmux does not fill it with a colour
  }
  void scroll_down() {
    for (int r = bottom; r > top; --r) glyph[r] = glyph[r - 1], pen[r] = pen[r - 1];
    glyph[top].assign(cols, "?");
  }
  void put(const std::string& g) {
    if (wrap) {
      col = 0;
      if (row == bottom) scroll_up(); else ++row;
      wrap = false;
    }
    glyph[row][col] = g;
    pen[row][col] = cur;
    last = g;
    if (col == cols - 1) wrap = true; else ++col;
  }
  void sgr(const std::vector<int>& ps) {
    if (ps.empty()) cur = TermPen{};
    for (int p : ps) {
      if (p == 0) cur = TermPen{};
      else if (p == 1) cur.bold = true;
      else if (p == 5) cur.blink = true;
      else if (p == 7) cur.rev = true;
      else if (p >= 30 && p <= 37) cur.fg = p - 30;
      else if (p >= 90 && p <= 97) cur.fg = p - 90 + 8;
      else if (p >= 40 && p <= 47) cur.bg = p - 40;
      else ADD_FAILURE() << "SGR " << p;
    }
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
          for (auto& g : glyph) g.assign(cols, " ");
          for (auto& p : pen) p.assign(cols, cur);
        } else {
          ADD_FAILURE() << "CSI " << f;
        }
        i = j + 1;
      } else if (b == 0x1b && i + 1 < s.size() && s[i + 1] == 'M') {
        if (row == top) scroll_down(); else if (row > 0) --row;
        wrap = false;
        i += 2;
      } else if (b == 0x1b && i + 2 < s.size() && s[i + 1] == '(') {
        i += 3;
      } else if (b == '\n') {
        if (row == bottom) scroll_up(); else if (row < lines - 1) ++row;
        wrap = false;
        ++i;
      } else if (b == '\r') {
        col = 0, wrap = false, ++i;
      } else if (b == '\b') {
        if (col > 0) --col;
        wrap = false, ++i;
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
};

std::string utf8_of(uint8_t ch) {
  char32_t u = cp437_to_unicode(ch);
  std::string s;
  if (u < 0x80) {
    s += static_cast<char>(u);
  } else if (u < 0x800) {
    s += static_cast<char>(0xC0 | (u >> 6));
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (u >> 12));
    s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  }
  return s;
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(load("xterm-256color")); }
  bool load(const char* name) {
    r = Renderer{};
    if (!term_caps_load(name, &r.caps)) return false;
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
  void expect_shows_video() {
    for (int row = 0; row < kScreenRows; ++row)
      for (int col = 0; col < kScreenCols; ++col) {
        Cell c = Video.cells[row][col];
        int fg = c.attr & 15, bg = (c.attr >> 4) & 7;
        bool blank = c.ch == ' ' || c.ch == 0 || (fg == bg && !(c.attr & 0x80));
        SCOPED_TRACE(testing::Message() << "row " << row << " col " << col);
        ASSERT_EQ(term.glyph[row][col], blank ? " " : utf8_of(c.ch));
        const TermPen& p = term.pen[row][col];
        constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        ASSERT_EQ(p.bg, ansi[bg]);
        if (!blank) {
          ASSERT_EQ(p.fg, fg < 8 ? ansi[fg] : ansi[fg - 8] + 8);
        }
      }
    if (Video.cursor_row >= 0 && Video.cursor_row < kScreenRows) {
      EXPECT_EQ(term.row, Video.cursor_row);
      EXPECT_EQ(term.col, Video.cursor_col);
    }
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

TEST_F(RendererTest, RandomChangesAlwaysLeaveTheScreenAsVideoMemory) {
  srand(7);
  for (int step = 0; step < 200; ++step) {
    int changes = rand() % 40;
    for (int i = 0; i < changes; ++i) {
      int row = rand() % kScreenRows, col = rand() % kScreenCols;
      int n = 1 + rand() % 30;
      uint8_t ch = static_cast<uint8_t>(rand() % 4 == 0 ? rand() % 256 : 'a' + rand() % 3);
      uint8_t attr = static_cast<uint8_t>(rand() % 2 ? 0x1E : rand() % 256);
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
  }
}

TEST_F(RendererTest, EightColoursDrawBrightAsBoldAndMonochromeAsReverse) {
  struct Case {
    const char* term;
    uint8_t attr;
    const char* sgr;
  } cases[] = {
      {"xterm", 0x1E, "\x1b[1;33;44m"},
      {"xterm", 0x17, "\x1b[37;44m"},
      {"xterm-256color", 0x1E, "\x1b[93;44m"},
      {"xterm-mono", 0x1E, "\x1b[1;7m"},
      {"xterm-mono", 0x0F, "\x1b[1m"},
      {"xterm", 0x87, "\x1b[5;37m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.attr));
    ASSERT_TRUE(load(c.term));
    term = Xterm(kScreenRows, kScreenCols);
    Video.cursor_row = 25;
    frame();
    video_put(4, 4, 'Q', c.attr);
    std::string out = frame();
    EXPECT_EQ(out, std::string("\x1b[5;5H") + c.sgr + "Q");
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

TEST_F(RendererTest, WithoutUtf8GlyphsAreAsciiLookAlikes) {
  r.caps.utf8 = false;
  frame();
  video_put(2, 2, 0xC9, 0x1E);
  video_put(2, 3, 0xCD, 0x1E);
  std::string out = frame();
  EXPECT_NE(out.find("+="), std::string::npos) << out;
  for (char c : out) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << out;
}

}  // namespace
