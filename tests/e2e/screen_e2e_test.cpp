// The renderer and the key decoder in a real terminal: screen_demo in tmux.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/mivo_e2e_support.h"
#include "e2e/tmux_session.h"

namespace {

using mivo_e2e::eventually;
using mivo_e2e::expect_normal_modes;
using mivo_e2e::kMivo;
using mivo_e2e::make_archive;
using mivo_e2e::quote;
using mivo_e2e::TempFolder;
using mivo_e2e::write_file;
using mivo_e2e::pane_cell;
using mivo_e2e::PaneCell;
using mivo_e2e::parse_pane;

// The demo is a binary of its own, found in the build's folder for programs, so it must be built
// before these tests run.
const std::string kDemo = std::string(MIVO_BIN_DIR) + "/screen_demo";

// Each test makes its own TmuxSession on the command from demo_then_stty; the fixture supplies the
// folder that the session runs in and the file that takes the terminal's modes afterwards.
class ScreenE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_test_folder("mivo-screen-e2e-");
    // An empty name would turn stty_file into /stty at the root of the file system, so the test
    // stops here instead.
    ASSERT_FALSE(dir.empty());
    stty_file = dir + "/stty";
  }
  void TearDown() override { remove_test_folder(dir); }

  // The demo, then the terminal's modes as the shell finds them afterwards.
  // The demo's status is kept past stty.
  std::string demo_then_stty(const std::string& args = "") const {
    // The status is saved in s before stty overwrites $?, and the subshell's exit makes it the
    // status of the whole line, which wait_exit then reports. A death by signal thus arrives as
    // 128 plus the signal. Nothing is quoted, so the paths and args must hold no blanks or other
    // characters special to the shell.
    return "ulimit -c 0; " + kDemo + " " + args + "; s=$?; stty -a > " + stty_file + "; (exit $s)";
  }

  // Call this after wait_exit: the shell writes stty_file once the demo has ended. An alternate_on
  // of 0 means that tmux shows the normal screen again.
  void expect_terminal_restored(TmuxSession& t) const {
    expect_normal_modes(stty_file);
    EXPECT_EQ(t.display("#{alternate_on}"), "0");
  }

  std::string dir;
  std::string stty_file;
};

// Box characters take several bytes in UTF-8, so std::string(n, c) cannot repeat them.
std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// A row of the demo's window: 10 blanks, the borders and 58 columns inside.
std::string framed(const std::string& inside, int inside_chars) {
  // The caller counts the characters because size() would count UTF-8 bytes. With 50 characters
  // inside, 8 blanks follow, and the row is 10 + 1 + 58 + 1 + 10 = 80 columns. inside_chars must
  // not exceed 58, or the negative difference becomes a huge length.
  return std::string(10, ' ') + "║" + inside + std::string(58 - inside_chars, ' ') + "║" + std::string(10, ' ');
}

TEST_F(ScreenE2eTest, DrawsTheWindowInBoxCharactersAndColours) {
  TmuxSession t(demo_then_stty(), dir);
  ASSERT_TRUE(t.wait_for("MIVO screen demo")) << t.screen_text();
  std::vector<std::string> rows = t.capture();
  // The rows are indexed up to 20 below, so a wrong count must end the test here.
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[3], std::string(80, ' '));
  EXPECT_EQ(rows[4], std::string(10, ' ') + "╔" + repeat("═", 20) + " MIVO screen demo " + repeat("═", 20) + "╗" +
                         std::string(10, ' '));
  EXPECT_EQ(rows[5], framed("  Press keys; each shows as its DOS bytes. q ends,", 50));
  EXPECT_EQ(rows[7], framed("  Shades ░▒▓█  lines ┌─┬┐ │ └┴┘  arrows ↑↓→←", 44));
  EXPECT_EQ(rows[8], framed("  Symbols ☺☻♥♦♣♠  letters ÇüéäÄöÖß", 34));
  EXPECT_EQ(rows[20], std::string(10, ' ') + "╚" + repeat("═", 58) + "╝" + std::string(10, ' '));

  // PC colours as ANSI: blue 1 -> 4, red 4 -> 1, cyan 3 -> 6; 8-15 bright.
  auto pane = parse_pane(t.capture_escaped());
  // The hex values are PC attributes: the low digit is the text colour, the high digit the
  // background, and its top bit means blinking. For 0x1B the background 1 becomes 4, and the text
  // colour 11 = 8 + 3 becomes 8 + 6 = 14. For 0x8E the 8 gives blinking on background 0, and 14 =
  // 8 + 6 becomes 8 + 3 = 11.
  const struct {
    int row, col;
    const char* ch;
    int fg, bg;
    bool blink;
  } cells[] = {
      {4, 0, " ", -2, 4, false},      // screen 0x13: only the background shows
      {4, 10, "╔", 14, 4, false},     // border 0x1B
      {4, 32, "M", 15, 1, false},     // title 0x4F
      {5, 13, "P", 11, 4, false},     // text 0x1E
      {7, 13, "S", 10, 4, false},     // 0x1A
      {8, 13, "S", 9, 4, false},      // 0x1C
      {9, 13, "B", 11, 0, true},      // 0x8E blinks
      {9, 20, "r", 11, 1, false},     // 0x4E
      {24, 1, "q", 0, 6, false},      // 0x30
  };
  for (const auto& c : cells) {
    PaneCell got = pane_cell(pane, c.row, c.col);
    EXPECT_EQ(got.ch, c.ch) << c.row << "," << c.col;
    // A foreground of -2 marks a blank cell, where the text colour cannot be seen and is not
    // compared.
    if (c.fg != -2) {
      EXPECT_EQ(got.fg, c.fg) << c.row << "," << c.col;
    }
    EXPECT_EQ(got.bg, c.bg) << c.row << "," << c.col;
    EXPECT_EQ(got.blink, c.blink) << c.row << "," << c.col;
  }
  t.send_keys("q");
  EXPECT_EQ(t.wait_exit(), 0);
}

TEST_F(ScreenE2eTest, KeysArriveAsDosCodesAndTheTerminalIsRestored) {
  TmuxSession t(demo_then_stty(), dir);
  ASSERT_TRUE(t.wait_for("MIVO screen demo")) << t.screen_text();
  // tmux key names, or -H and the bytes other terminals send.
  const struct {
    const char* keys;
    // What the demo prints for the key: one number for a character, or 0 and a scan code for an
    // extended key, as 0 72 for Up. The two UTF-8 bytes c3 a9 must arrive as the one code page 437
    // byte 130.
    const char* dos;
  } keys[] = {
      {"Up", "0 72"},          {"Down", "0 80"},      {"Left", "0 75"},       {"Right", "0 77"},
      {"PPage", "0 73"},       {"NPage", "0 81"},     {"Home", "0 71"},       {"End", "0 79"},
      {"IC", "0 82"},          {"DC", "0 83"},        {"F1", "0 59"},         {"F8", "0 66"},
      {"F10", "0 68"},         {"M-x", "0 45"},       {"M-d", "0 32"},        {"M-c", "0 46"},
      {"M-m", "0 50"},         {"Enter", "13"},       {"BSpace", "8"},        {"C-h", "8"},
      {"Tab", "9"},            {"Escape", "27"},      {"C-c", "3"},
      {"a", "97"},             {"-H 1b 4f 42", "0 80"},  // application-mode Down
      {"-H 1b 5b 5b 41", "0 59"},                        // Linux console F1
      {"-H 1b 5b 37 7e", "0 71"},                        // rxvt Home
      {"-H c3 a9", "130"},                               // e acute, typed as UTF-8
  };
  // The demo numbers its keys, so the count keeps equal results apart: BSpace and C-h both give 8,
  // but the wait for the second cannot be met by the line of the first.
  int n = 0;
  for (const auto& k : keys) {
    ++n;
    t.send_keys(k.keys);
    std::string line = "Key " + std::to_string(n) + ": " + k.dos;
    ASSERT_TRUE(t.wait_for(line, 3000)) << k.keys << "\n" << t.screen_text();
    // The synchronised cursor stands after the newest key's text.
    EXPECT_EQ(t.display("#{cursor_x},#{cursor_y}"), std::to_string(13 + line.size()) + ",18") << k.keys;
  }
  t.send_keys("q");
  EXPECT_EQ(t.wait_exit(), 0);
  expect_terminal_restored(t);
  EXPECT_EQ(t.screen_text().find("MIVO screen demo"), std::string::npos);
  // Captured rows are padded with blanks to the pane's width, so just the 17 characters of the
  // note are compared.
  EXPECT_EQ(t.capture()[0].substr(0, 17), "screen_demo ended");
}

TEST_F(ScreenE2eTest, ModeSequenceShowsTheNormalScreenForAProgramAndTheNextKeyRepaints) {
  // This path goes to the demo as its argument, and the file is checked while the demo still runs;
  // stty_file comes from the shell after the end.
  std::string child_stty = dir + "/child-stty";
  TmuxSession t(demo_then_stty(child_stty), dir);
  ASSERT_TRUE(t.wait_for("MIVO screen demo")) << t.screen_text();
  t.send_keys("s");
  ASSERT_TRUE(t.wait_for("the normal screen: type a line")) << t.screen_text();
  EXPECT_EQ(t.display("#{alternate_on}"), "0");
  std::string normal = t.screen_text();
  // If the first text were missing, find would give npos, the largest value, and the comparison
  // would fail too. The second text has already been waited for.
  EXPECT_LT(normal.find("text written in full-screen mode\n"), normal.find("the normal screen"));
  EXPECT_EQ(normal.find("MIVO screen demo"), std::string::npos);
  // The program finds the terminal in its normal modes, echo included.
  t.send_text("typed");
  ASSERT_TRUE(t.wait_for("typed")) << t.screen_text();
  expect_normal_modes(child_stty);
  t.send_keys("Enter");
  ASSERT_TRUE(t.wait_for("MIVO screen demo")) << t.screen_text();
  t.send_keys("x");
  // The s was key 1. The Enter went to the program that read the line, so the demo does not count
  // it and x, code 120, is key 2.
  ASSERT_TRUE(t.wait_for("Key 2: 120")) << t.screen_text();
  EXPECT_EQ(t.display("#{alternate_on}"), "1");
  std::vector<std::string> rows = t.capture();
  EXPECT_EQ(rows[4], std::string(10, ' ') + "╔" + repeat("═", 20) + " MIVO screen demo " + repeat("═", 20) + "╗" +
                         std::string(10, ' '));
  EXPECT_EQ(rows[7], framed("  Shades ░▒▓█  lines ┌─┬┐ │ └┴┘  arrows ↑↓→←", 44));
  t.send_keys("q");
  EXPECT_EQ(t.wait_exit(), 0);
  expect_terminal_restored(t);
  // Leaving full-screen mode a second time must bring back the normal screen with the program's
  // text still on it.
  EXPECT_NE(t.screen_text().find("the normal screen: type a line"), std::string::npos);
}

TEST_F(ScreenE2eTest, EightColourTerminalShowsBrightAsBold) {
  TmuxSession t(demo_then_stty(), dir, {"TERM=xterm"});
  ASSERT_TRUE(t.wait_for("MIVO screen demo")) << t.screen_text();
  auto pane = parse_pane(t.capture_escaped());
  // With eight colours, bright white 15 has to be sent as colour 7 plus bold, where the default
  // terminal of the first test shows colour 15 itself.
  PaneCell title = pane_cell(pane, 4, 32);  // 0x4F
  EXPECT_EQ(title.ch, "M");
  EXPECT_EQ(title.fg, 7);
  EXPECT_EQ(title.bg, 1);
  EXPECT_TRUE(title.bold);
  PaneCell bar = pane_cell(pane, 24, 1);  // 0x30: dark, so not bold
  EXPECT_EQ(bar.fg, 0);
  EXPECT_EQ(bar.bg, 6);
  EXPECT_FALSE(bar.bold);
  t.send_keys("q");
  EXPECT_EQ(t.wait_exit(), 0);
}

// Without UTF-8 the lines come from the terminal's line-drawing set (tmux
// shows its letters in a plain capture, after SO in an escaped one); what
// the set lacks becomes an ASCII look-alike.
TEST_F(ScreenE2eTest, WithoutUtf8TheLinesComeFromTheTerminalsLineSet) {
  TmuxSession t(demo_then_stty(), dir, {"LANG=C", "LC_ALL=C"});
  ASSERT_TRUE(t.wait_for("MIVO screen demo")) << t.screen_text();
  std::vector<std::string> rows = t.capture();
  // In the line-drawing set l and k are the upper corners, q the horizontal line and x the
  // vertical one. The set has single lines alone, so the double frame becomes single.
  EXPECT_EQ(rows[4], std::string(10, ' ') + "l" + std::string(20, 'q') + " MIVO screen demo " + std::string(20, 'q') +
                         "k" + std::string(10, ' '));
  EXPECT_EQ(rows[7], std::string(10, ' ') + "x  Shades #aa#  lines lqwk x mvj  arrows ^v><" + std::string(14, ' ') +
                         "x" + std::string(10, ' '));
  std::string escaped = t.capture_escaped();
  // Hex 0e is SO, which switches to the line-drawing set. The escape in the literal ends before
  // the l because l is no hex digit.
  EXPECT_NE(escaped.find("\x0elqqqqqqqqqqqqqqqqqqqq"), std::string::npos) << escaped;
  // The cast matters where char is signed: a UTF-8 byte would be negative there and pass the
  // comparison.
  for (char c : escaped) ASSERT_LT(static_cast<unsigned char>(c), 0x80u);
  t.send_keys("q");
  EXPECT_EQ(t.wait_exit(), 0);
}

TEST_F(ScreenE2eTest, SmallTerminalGetsANoticeAndAResizeRedraws) {
  TmuxSession t(demo_then_stty(), dir, {}, 70, 20);
  ASSERT_TRUE(t.wait_for("mivo needs a terminal of 80 x 25 characters; this one is 70 x 20")) << t.screen_text();
  EXPECT_EQ(t.screen_text().find("MIVO screen demo"), std::string::npos);
  t.resize(80, 25);
  ASSERT_TRUE(t.wait_for("MIVO screen demo")) << t.screen_text();
  EXPECT_EQ(t.screen_text().find("needs a terminal"), std::string::npos);
  // One row short is already too small; the notice must replace the window.
  t.resize(80, 24);
  ASSERT_TRUE(t.wait_for("this one is 80 x 24")) << t.screen_text();
  // A key pressed while only the notice shows is dropped: q does not end it.
  t.send_keys("q");
  t.resize(40, 20);
  ASSERT_TRUE(t.wait_for("of 80 x 25 characters;")) << t.screen_text();
  std::vector<std::string> rows = t.capture();
  // At 40 columns the notice no longer fits on one line and is broken into three, each padded to
  // the width: 21 + 19, 22 + 18 and 37 + 3.
  EXPECT_EQ(rows[0], "mivo needs a terminal" + std::string(19, ' '));
  EXPECT_EQ(rows[1], "of 80 x 25 characters;" + std::string(18, ' '));
  EXPECT_EQ(rows[2], "this one is 40 x 20. Alt-X ends mivo." + std::string(3, ' '));
  t.resize(80, 25);
  ASSERT_TRUE(t.wait_for("MIVO screen demo")) << t.screen_text();
  // The dropped q must not come back as a late key either, neither ending the demo now nor being
  // counted as its first key.
  EXPECT_EQ(t.screen_text().find("Key 1:"), std::string::npos) << t.screen_text();
  t.send_keys("q");
  EXPECT_EQ(t.wait_exit(), 0);
  expect_terminal_restored(t);
}

TEST_F(ScreenE2eTest, SignalsEndTheProgramWithTheTerminalRestored) {
  for (int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
    SCOPED_TRACE(sig);
    // Without this the file of the round before could pass the check of the modes even if none was
    // written this time.
    std::filesystem::remove(stty_file);
    TmuxSession t(demo_then_stty(), dir);
    ASSERT_TRUE(t.wait_for("MIVO screen demo")) << t.screen_text();
    int pid = t.program_pid("screen_demo");
    // A pid of 0 would make kill signal the test's own process group, so it must not get that far.
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    // The shell reports a death by signal as 128 plus its number: SIGTERM, 15, gives 143.
    int status = 128 + sig;
#if defined(__SANITIZE_ADDRESS__)
    // The crash goes on to AddressSanitizer's report, which ends with 1.
    if (sig == SIGSEGV) status = 1;
#endif
    EXPECT_EQ(t.wait_exit(), status);
    expect_terminal_restored(t);
  }
}

TEST_F(ScreenE2eTest, WithoutATerminalItSaysSoAndEndsWithStatus1) {
  // Input comes from /dev/null and output goes into the pipe. popen reads standard output alone,
  // so standard error is joined to it to catch the message.
  FILE* p = popen((kDemo + " < /dev/null 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  // The comparison is exact: no escape sequence may be written before the demo finds that it has
  // no terminal.
  EXPECT_EQ(out, "mivo needs a terminal\n");
  // pclose gives a wait status, not an exit code; WEXITSTATUS means something only after a normal
  // exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}


// mivo itself in terminals as users have them: other sizes, other TERMs,
// deep folders, and the keys of every full-screen program.
class TerminalE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path.empty());
    root_ = tmp_.path;
    arcs_ = root_ + "/arcs";
    std::filesystem::create_directories(arcs_);
    ASSERT_TRUE(make_archive(arcs_, "a.arc", {{"ONE.TXT", "one\n"}, {"TWO.TXT", "two two\n"}}));
  }
  // TearDown runs before the members are destroyed, so the session is let go while tmp_ still
  // exists.
  void TearDown() override { session_.reset(); }

  // mivo in folder (arcs/ by default) after a line of the shell's own.
  void start(std::vector<std::string> env = {}, int width = 80, int height = 25, const std::string& args = "",
             std::string folder = "") {
    // The temporary root becomes drive C, so a host path such as root_/home shows in mivo as
    // C:\HOME.
    env.push_back("MIVO_DRIVES=C=" + root_);
    // set -m turns on job control, which puts mivo in a process group of its own in the
    // foreground, as a login shell does. The args stand unquoted, so a caller must quote for the
    // shell.
    const std::string command = "set -m; ulimit -c 0; echo BEFORE MIVO; " + quote(kMivo) + " " + args +
                                "; s=$?; stty -a > " + quote(root_ + "/stty.txt") + "; (exit $s)";
    // A second start in one test replaces the session: the new one is made first, then the old one
    // is destroyed.
    session_ = std::make_unique<TmuxSession>(command, folder.empty() ? arcs_ : folder, env, width, height);
  }
  std::string screen() { return session_->screen_text(); }
  bool shows(const std::string& text) { return session_->wait_for(text); }
  bool rows_become(const std::vector<std::string>& rows) {
    return eventually([&] { return session_->capture() == rows; });
  }
  // Both must hold: a process of that name exists, and a wait of no length finds the command not
  // yet ended, which is -1.
  bool running() { return session_->program_pid("mivo") > 0 && session_->wait_exit(0) == -1; }
  // The first and last row of the scroll region, counted from 0: a whole pane of 40 rows gives
  // 0,39.
  std::string region() { return session_->display("#{scroll_region_upper},#{scroll_region_lower}"); }
  // One Escape ends mivo on the screen it started with. A test that opened an archive from the
  // list must go back to the list first. Status 0 or 1 passes; a death by signal, 128 or more,
  // does not.
  void quit() {
    session_->send_keys("Escape");
    const int status = session_->wait_exit();
    EXPECT_TRUE(status == 0 || status == 1) << status;
    EXPECT_TRUE(shows("Thanks for using MIVO!")) << screen();
  }

  TempFolder tmp_;
  std::string root_, arcs_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(TerminalE2E, ALargerPaneKeepsItsWholeScrollRegionInTheViewerAndAfterTheEnd) {
  const std::string pager = root_ + "/pager.sh";
  write_file(pager, "#!/bin/sh\necho PAGER WAITING\nread answer\n", true);
  start({"PAGER=" + pager}, 80, 40, "a.arc");
  ASSERT_TRUE(shows("ONE.TXT")) << screen();
  session_->settled("mivo");
  session_->send_keys("V");
  ASSERT_TRUE(shows("PAGER WAITING")) << screen();
  // mivo draws on 25 rows, but a program it runs must find all 40 rows scrolling, not a region cut
  // to 0,24.
  EXPECT_EQ(region(), "0,39");
  session_->send_keys("Enter");
  ASSERT_TRUE(shows("ONE.TXT")) << screen();
  session_->settled("mivo");
  // The screen grows with the pane, and the way back with it.
  session_->resize(90, 50);
  // tmux must have the new size before settled is asked, or the wait could be met by the screen of
  // the old size.
  ASSERT_TRUE(eventually([&] { return session_->display("#{window_height}") == "50"; }));
  session_->settled("mivo");
  quit();
  EXPECT_EQ(region(), "0,49");
  expect_normal_modes(root_ + "/stty.txt");
}

TEST_F(TerminalE2E, ResizesDownToOneCellAndBackLeaveItRunning) {
  start();
  ASSERT_TRUE(shows("QTY FILES: 1")) << screen();
  const std::vector<std::string> list = session_->settled("mivo");
  // The first pair names the type and the others take it from there. The sizes include a single
  // cell, single rows and columns, and 79 x 25, which is one column short.
  for (auto [w, h] : {std::pair{1, 1}, {4, 3}, {6, 2}, {2, 30}, {5, 1}, {1, 25}, {79, 25}, {3, 3}}) {
    session_->resize(w, h);
    ASSERT_TRUE(eventually([&] { return session_->display("#{window_width}x#{window_height}") ==
                                        std::to_string(w) + "x" + std::to_string(h); }));
    // In so few cells the wording of the notice cannot be checked, so the test asks just that mivo
    // gets back to waiting for a key.
    ASSERT_FALSE(session_->settled("mivo").empty()) << w << " x " << h;
  }
  session_->resize(80, 25);
  EXPECT_TRUE(rows_become(list)) << screen();
  EXPECT_TRUE(running());
  quit();
}

TEST_F(TerminalE2E, Vt100ShowsNoPaddingAndLinuxLeavesNoPictureUnderTheEndNote) {
  for (const char* term : {"vt100", "linux"}) {
    SCOPED_TRACE(term);
    start({std::string("TERM=") + term});
    ASSERT_TRUE(shows("QTY FILES: 1")) << screen();
    session_->settled("mivo");
    // In terminfo strings $< opens a padding mark, a delay that must be carried out and not
    // printed. The check is repeated after Down, which draws a change rather than a first screen.
    EXPECT_EQ(screen().find("$<"), std::string::npos) << screen();
    session_->send_keys("Down");
    session_->settled("mivo");
    EXPECT_EQ(screen().find("$<"), std::string::npos) << screen();
    quit();
    // The linux terminal type has no alternate screen to leave, so the picture goes away only if
    // mivo erases it before its end note.
    std::string end = screen();
    EXPECT_EQ(end.find("DIRECTORY OF"), std::string::npos) << end;
    EXPECT_EQ(end.find("QTY FILES"), std::string::npos) << end;
    EXPECT_EQ(end.find("$<"), std::string::npos) << end;
    expect_normal_modes(root_ + "/stty.txt");
  }
}

TEST_F(TerminalE2E, AnUnknownTermIsNamed) {
  start({"TERM=no-such-terminal"});
  EXPECT_EQ(session_->wait_exit(), 1);
  EXPECT_TRUE(shows("unknown terminal type 'no-such-terminal'")) << screen();
}

TEST_F(TerminalE2E, ADeepFolderKeepsTheHeadersLabelsWhole) {
  const std::string deep = root_ + "/home/someuser/Downloads/old-bbs-archives/1989";
  std::filesystem::create_directories(deep);
  ASSERT_TRUE(make_archive(deep, "bbs-list.arc", {{"LIST.TXT", "boards\n"}}));
  start({}, 80, 25, "", deep);
  ASSERT_TRUE(shows("QTY FILES: 1")) << screen();
  std::vector<std::string> rows = session_->settled("mivo");
  ASSERT_GE(rows.size(), 3u);
  // Long names appear in 8.3 form, so old-bbs-archives is OLD-BB~1, and the leading folders HOME
  // and SOMEUSER give way to "...". The shortening must leave QTY FILES whole at column 58, where
  // the archive screen below has it too.
  EXPECT_EQ(rows[2].substr(0, 71), " Current Drive: C:\\...\\DOWNLO~1\\OLD-BB~1\\1989\\*.ARC       QTY FILES: 1 ")
      << rows[2];
  session_->send_keys("Enter");
  ASSERT_TRUE(shows("ARCHIVE:")) << screen();
  rows = session_->settled("mivo");
  EXPECT_EQ(rows[1].substr(0, 71), " ARCHIVE: C:\\...\\DOWNLO~1\\OLD-BB~1\\1989\\BBS-LIST.ARC      QTY FILES: 1 ")
      << rows[1];
  session_->send_keys("Escape");
  ASSERT_TRUE(shows("Current Drive:")) << screen();
  session_->settled("mivo");
  quit();
}

TEST_F(TerminalE2E, CtrlLDrawsAllAgainAfterOthersWroteToTheTerminal) {
  start();
  ASSERT_TRUE(shows("QTY FILES: 1")) << screen();
  const std::vector<std::string> list = session_->settled("mivo");
  // Writing to the pane's own terminal device changes the picture without mivo knowing. O_NOCTTY
  // keeps it from becoming the controlling terminal of the test.
  int tty = open(session_->display("#{pane_tty}").c_str(), O_WRONLY | O_NOCTTY);
  ASSERT_GE(tty, 0);
  const char wall[] = "\r\nBroadcast message: the system goes down\r\n";
  ASSERT_EQ(write(tty, wall, sizeof wall - 1), static_cast<ssize_t>(sizeof wall - 1));
  close(tty);
  // The picture must be seen spoiled before Ctrl-L is sent; otherwise the untouched list would
  // pass as redrawn.
  ASSERT_TRUE(shows("Broadcast message")) << screen();
  session_->send_keys("C-l");
  EXPECT_TRUE(rows_become(list)) << screen();
  quit();
}

// In an interactive shell with job control: Ctrl-Z, or a stop sent from
// outside, gives the shell back its normal screen; fg brings MIVO again.
TEST_F(TerminalE2E, CtrlZSuspendsToTheShellAndFgRedraws) {
  // This test needs a shell that takes commands after mivo stops, so it does not use start, and no
  // stty.txt is written.
  session_ = std::make_unique<TmuxSession>("PS1='shell> ' exec sh -i", arcs_,
                                           std::vector<std::string>{"MIVO_DRIVES=C=" + root_});
  ASSERT_TRUE(shows("shell>")) << screen();
  session_->send_text(kMivo);
  session_->send_keys("Enter");
  ASSERT_TRUE(shows("QTY FILES: 1")) << screen();
  const std::vector<std::string> list = session_->settled("mivo");
  const int pid = session_->program_pid("mivo");
  ASSERT_GT(pid, 0);
  // Both rounds stop the same process, so the second also shows that mivo can be suspended again
  // after fg.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "Ctrl-Z" : "SIGTSTP");
    if (round == 0)
      session_->send_keys("C-z");
    else
      kill(pid, SIGTSTP);
    ASSERT_TRUE(eventually([&] { return session_->display("#{alternate_on}") == "0"; })) << screen();
    ASSERT_TRUE(shows("Stopped")) << screen();
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_field, name, state;
    // The stat line starts with the pid, the name in parentheses and the state. The name holds no
    // blank, so the third word is the state, and T means stopped by a signal.
    stat >> pid_field >> name >> state;
    EXPECT_EQ(state, "T");
    session_->send_text("fg");
    session_->send_keys("Enter");
    EXPECT_TRUE(rows_become(list)) << screen();
    EXPECT_EQ(session_->display("#{alternate_on}"), "1");
    // It takes keys again.
    session_->send_keys("h");
    ASSERT_TRUE(shows("VALID COMMAND KEYS")) << screen();
    session_->send_keys("Space");
    EXPECT_TRUE(rows_become(list)) << screen();
  }
  session_->send_keys("Escape");
  ASSERT_TRUE(shows("Thanks for using MIVO!")) << screen();
  // The interactive shell lives on after mivo, so the end shows in the process being gone and not
  // in an exit status of the session.
  EXPECT_TRUE(eventually([&] { return session_->program_pid("mivo") == 0; }));
}

}  // namespace
