// mivo on the terminals users have: a line set switched by SO without
// UTF-8, Alt keys from an 8-bit meta key, escape sequences that arrive
// slowly, and a pane larger than the DOS screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/mivo_e2e_support.h"
#include "e2e/tmux_session.h"

namespace {

using mivo_e2e::eventually;
using mivo_e2e::kMivo;
using mivo_e2e::make_archive;
using mivo_e2e::pane_cell;
using mivo_e2e::parse_pane;
using mivo_e2e::quote;
using mivo_e2e::TempFolder;

class TerminalUsersE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path.empty());
    root_ = tmp_.path;
    arcs_ = root_ + "/arcs";
    std::filesystem::create_directories(arcs_);
    ASSERT_TRUE(make_archive(arcs_, "a.arc", {{"ONE.TXT", "one\n"}}));
    ASSERT_TRUE(make_archive(arcs_, "b.arc", {{"TWO.TXT", "two two\n"}}));
  }
  void TearDown() override { session_.reset(); }

  void start(std::vector<std::string> env = {}, int width = 80, int height = 25, const std::string& args = "",
             const std::string& ready = "QTY FILES: 2") {
    env.push_back("MIVO_DRIVES=C=" + root_);
    session_ = std::make_unique<TmuxSession>("ulimit -c 0; " + quote(kMivo) + " " + args, arcs_, env, width, height);
    ASSERT_TRUE(session_->wait_for(ready)) << screen();
    ASSERT_FALSE(session_->settled("mivo").empty()) << screen();
  }
  std::string screen() { return session_->screen_text(); }
  // The row of the pane on which the text is, or -1.
  int row_of(const std::string& text) {
    std::vector<std::string> rows = session_->capture();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  }
  // The bar (red background) is on the entry's row.
  bool bar_on(const std::string& entry) {
    const int row = row_of(entry);
    if (row < 0) return false;
    const int col = static_cast<int>(session_->capture()[row].find(entry));
    return pane_cell(parse_pane(session_->capture_escaped()), row, col).bg == 1;
  }
  void quit() {
    session_->send_keys("Escape");
    const int status = session_->wait_exit();
    EXPECT_TRUE(status == 0 || status == 1) << status;
    EXPECT_TRUE(session_->wait_for("Thanks for using MIVO!")) << screen();
  }

  TempFolder tmp_;
  std::string root_, arcs_;
  std::unique_ptr<TmuxSession> session_;
};

// The escaped capture without its SGR sequences: text, SO and SI.
std::string without_sgr(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      size_t j = i + 2;
      while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
      i = j;
      continue;
    }
    out += s[i];
  }
  return out;
}

// The pane's horizontal lines are tmux's line set (shown after SO in an
// escaped capture), never the letter q of plain text.
void expect_lines_not_letters(TmuxSession& session) {
  const std::string text = without_sgr(session.capture_escaped());
  // The line under the header, the whole width.
  EXPECT_NE(text.find("\x0e" + std::string(80, 'q')), std::string::npos) << text;
  bool shifted = false;
  int letters = 0;
  for (char c : text) {
    if (c == '\x0e' || c == '\x0f') shifted = c == '\x0e';
    letters = !shifted && c == 'q' ? letters + 1 : 0;
    ASSERT_LT(letters, 3) << "line letters as text: " << text;
  }
}

// With LANG=C on the types whose line-drawing switch is SO, the frames are
// lines, not the letters q, x, l, k, m, j.
TEST_F(TerminalUsersE2E, WithoutUtf8TheFramesAreLinesOnTypesThatSwitchWithSo) {
  for (const char* term : {"screen", "tmux-256color", "vt100", "xterm-mono"}) {
    SCOPED_TRACE(term);
    start({std::string("TERM=") + term, "LANG=C", "LC_ALL=C"});
    expect_lines_not_letters(*session_);
    quit();
  }
}

// A program run on the normal screen may choose other character sets (this
// pager makes G1 and G0 plain again); back from it, the frames are lines.
TEST_F(TerminalUsersE2E, WithoutUtf8TheFramesAreLinesAgainAfterAProgramRan) {
  const std::string pager = root_ + "/pager.sh";
  mivo_e2e::write_file(pager, "#!/bin/sh\nprintf '\\033)B\\033(B\\017PAGER WAITING\\n'\nread answer\n", true);
  start({"TERM=screen", "LANG=C", "LC_ALL=C", "PAGER=" + pager}, 80, 25, "a.arc", "ONE.TXT");
  expect_lines_not_letters(*session_);
  session_->send_keys("V");
  ASSERT_TRUE(session_->wait_for("PAGER WAITING")) << screen();
  session_->send_keys("Enter");
  ASSERT_TRUE(session_->wait_for("ONE.TXT")) << screen();
  ASSERT_FALSE(session_->settled("mivo").empty());
  expect_lines_not_letters(*session_);
  quit();
}

// NO_COLOR: not one colour, the bar in reverse; on a type without civis the
// cursor waits in the last cell of the screen.
TEST_F(TerminalUsersE2E, NoColorDrawsWithoutColoursAndACursorThatShowsIsParked) {
  start({"NO_COLOR=1"});
  const mivo_e2e::Pane pane = parse_pane(session_->capture_escaped());
  int coloured = 0;
  for (const auto& row : pane)
    for (const mivo_e2e::PaneCell& c : row) coloured += c.fg >= 0 || c.bg >= 0;
  EXPECT_EQ(coloured, 0) << session_->capture_escaped();
  EXPECT_NE(session_->capture_escaped().find("\x1b[7m"), std::string::npos) << session_->capture_escaped();
  quit();

  start({"TERM=vt100"});
  EXPECT_EQ(session_->display("#{cursor_x},#{cursor_y}"), "79,24");
  // After the bar moved, the last write ended elsewhere.
  session_->send_keys("Down");
  ASSERT_FALSE(session_->settled("mivo").empty());
  EXPECT_EQ(session_->display("#{cursor_x},#{cursor_y}"), "79,24");
  quit();
}

// A stock xterm's Alt-C: U+00E3 in UTF-8, the byte 0xE3 with LANG=C. It opens
// the copy prompt; in the prompt the same kind of letter is text.
TEST_F(TerminalUsersE2E, AnEightBitMetaAltCOpensTheCopyPrompt) {
  const struct {
    const char* what;
    std::vector<std::string> env;
    const char* alt_c;  // tmux send-keys arguments
  } cases[] = {
      {"UTF-8", {}, "-l 'ã'"},
      {"LANG=C", {"LANG=C", "LC_ALL=C"}, "-H e3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.env);
    session_->send_keys(c.alt_c);
    ASSERT_TRUE(session_->wait_for(" COPY C:\\ARCS\\A.ARC TO:")) << screen();
    if (c.env.empty()) {
      // á in the prompt is a letter of the name, not Alt-A.
      session_->send_text("\\á");
      EXPECT_TRUE(session_->wait_for("\\á")) << screen();
    }
    session_->send_keys("Escape");
    ASSERT_TRUE(eventually([&] { return screen().find(" COPY ") == std::string::npos; })) << screen();
    session_->settled("mivo");
    quit();
  }
}

// An arrow whose ESC and the rest arrive 80 ms apart: under ESCDELAY=200 it
// is the arrow, with the default 25 ms it is Esc, which ends MIVO here.
TEST_F(TerminalUsersE2E, AnArrowSplitBy80MsIsAnArrowUnderEscdelay200) {
  start({"ESCDELAY=200"});
  ASSERT_TRUE(bar_on("A.ARC")) << screen();
  session_->send_keys("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  session_->send_text("[B");
  EXPECT_TRUE(eventually([&] { return bar_on("B.ARC"); })) << screen();
  session_->settled("mivo");
  EXPECT_EQ(session_->wait_exit(0), -1);
  // A lone Esc is still Esc, a moment later.
  quit();

  start();
  session_->send_keys("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  session_->send_text("[B");
  EXPECT_TRUE(session_->wait_for("Thanks for using MIVO!")) << screen();
}

// At 100 x 40 the cells right of and below the DOS screen are black, as its
// own background, on a type that erases in colour and on one that does not;
// after a resize the new cells are black too.
TEST_F(TerminalUsersE2E, BeyondTheDosScreenTheCellsAreBlack) {
  for (const char* term : {"xterm-256color", "screen"}) {
    SCOPED_TRACE(term);
    start({std::string("TERM=") + term}, 100, 40);
    auto expect_black_outside = [&](int width, int height) {
      const mivo_e2e::Pane pane = parse_pane(session_->capture_escaped_padded());
      int wrong = 0;
      for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
          if ((row >= 25 || col >= 80) && pane_cell(pane, row, col).bg != 0) ++wrong;
      EXPECT_EQ(wrong, 0) << session_->capture_escaped_padded();
      // The DOS screen itself is where it was.
      EXPECT_EQ(row_of("DIRECTORY OF ARCHIVED FILES"), 1) << screen();
    };
    expect_black_outside(100, 40);
    session_->resize(120, 45);
    ASSERT_TRUE(eventually([&] { return session_->display("#{window_width}x#{window_height}") == "120x45"; }));
    ASSERT_FALSE(session_->settled("mivo").empty());
    expect_black_outside(120, 45);
    quit();
  }
}

// Smaller than 80 x 25: the notice names the size and the key that ends
// MIVO, which works there.
TEST_F(TerminalUsersE2E, TheTooSmallNoticeSaysAltXEndsMivo) {
  start({}, 80, 25);
  session_->resize(12, 3);
  ASSERT_TRUE(session_->wait_for("12 x 3")) << screen();
  EXPECT_TRUE(session_->wait_for("Alt-X")) << screen();
  session_->send_keys("M-x");
  EXPECT_NE(session_->wait_exit(), -1) << screen();
}

}  // namespace
