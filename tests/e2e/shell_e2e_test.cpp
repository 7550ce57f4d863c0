// The whole program in a real terminal: mivo in tmux at 80 x 25 over
// archives made with Debian's arc.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/mivo_e2e_support.h"
#include "e2e/tmux_session.h"

namespace fs = std::filesystem;

using namespace mivo_e2e;

namespace {

// Each test works in its own folder root_, which start() hands to mivo as drive C, so root_/arcs
// is C:\ARCS on screen. A test fills arcs/, starts the program, then alternates keys with polled
// checks of the captured pane. Ending through quit_with_esc() also checks the terminal modes left
// behind.
class ShellE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = make_test_folder("mivo-e2e-shell-");
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ + "/arcs");
  }
  void TearDown() override {
    // The session goes first: its command runs in arcs/ and writes stty.txt into root_, so the
    // folder must outlive it.
    session_.reset();
    remove_test_folder(root_);
  }

  // n archives A00.ARC ... made by arc from three small text files.
  void make_archives(int n) {
    const std::string work = root_ + "/make";
    fs::create_directories(work);
    std::ofstream(work + "/ONE.TXT") << "one\n";
    std::ofstream(work + "/TWO.TXT") << "two two\n";
    std::ofstream(work + "/THREE.TXT") << "three three three\n";
    // The steps are chained with &&, so one failing touch, arc or mv gives the whole command a
    // nonzero status.
    std::string cmd = "(cd " + quote(work) + " && touch -d '2020-01-02 10:30' *.TXT";
    for (int i = 0; i < n; ++i) {
      // Two digits keep name order equal to number order, which the row checks rely on: entry 15
      // is A15.
      char name[16];
      std::snprintf(name, sizeof name, "a%02d.arc", i);
      cmd += std::string(" && arc a ") + name + " ONE.TXT TWO.TXT THREE.TXT && mv " + name + " ../arcs/";
    }
    // The parentheses let one redirection silence the whole chain. A failed assertion returns from
    // this helper only, not from the calling test.
    ASSERT_EQ(std::system((cmd + ") >/dev/null 2>&1").c_str()), 0);
    fs::remove_all(work);
  }

  // Starts mivo with the argument text (already quoted for sh) in arcs/;
  // afterwards the terminal's settings go to stty.txt.
  void start(const std::string& args = "", std::vector<std::string> env = {}) {
    env.push_back("MIVO_DRIVES=C=" + root_);
    // The status is saved in s before stty overwrites $?, and (exit $s) makes it the status of the
    // whole command again. stty runs in the same terminal after mivo has ended, so it records the
    // modes mivo left.
    const std::string command = quote(kMivo) + (args.empty() ? "" : " " + args) +
                                "; s=$?; stty -a > " + quote(root_ + "/stty.txt") + "; (exit $s)";
    session_ = std::make_unique<TmuxSession>(command, root_ + "/arcs", env);
  }

  Pane pane() { return parse_pane(session_->capture_escaped()); }
  std::vector<std::string> rows() { return pane_rows(pane()); }
  // Rows count from 0; a row beyond the captured ones reads as empty.
  std::string row(int r) {
    auto all = rows();
    return r < static_cast<int>(all.size()) ? all[r] : "";
  }
  static PaneCell cell(const Pane& p, int r, int c) { return pane_cell(p, r, c); }

  bool shows_at(int r, int c, const std::string& text) {
    // Only text.size() characters are compared, so whatever follows is ignored. Trailing blanks in
    // the text therefore matter: they prove that nothing else stands there.
    return eventually([&] { return row(r).compare(c, text.size(), text) == 0; });
  }
  // The bar: light cyan on red, or light red on blue over a tagged entry.
  bool bar_on(int r) {
    return eventually([&] {
      Pane p = pane();
      // Names in the folder list start at column 18, so column 20 lies inside the name. Both
      // colours are tested on one capture, so a redraw cannot fall between them.
      const int bg = cell(p, r, 20).bg;
      return bg == kRed || bg == kBlue;
    });
  }
  bool tagged_bar_on(int r) {
    // Stricter than bar_on(), which accepts red as well: this one fails on an untagged entry.
    return eventually([&] { return cell(pane(), r, 20).bg == kBlue; });
  }

  void quit_with_esc(const char* key = "Escape") {
    // The order matters: stty.txt is written only after mivo has ended, so the modes are checked
    // last.
    expect_normal_end(*session_, key);
    expect_terminal_back();
  }

  void expect_terminal_back() { expect_normal_modes(root_ + "/stty.txt"); }

  std::string root_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(ShellE2E, BrowseAFolderOfThirtyArchives) {
  make_archives(30);
  start();
  ASSERT_TRUE(session_->wait_for("QTY FILES: 30"));
  EXPECT_TRUE(shows_at(1, 26, "DIRECTORY OF ARCHIVED FILES"));
  EXPECT_TRUE(shows_at(2, 1, "Current Drive: C:\\ARCS\\*.ARC"));
  EXPECT_TRUE(shows_at(4, 20, "Filename       Size       Date      Time"));
  EXPECT_TRUE(shows_at(6, 18, "A00.ARC"));
  // The list fills rows 6 to 23, 18 entries, so the first screen ends at A17.
  EXPECT_TRUE(shows_at(23, 18, "A17.ARC"));
  EXPECT_TRUE(bar_on(6));
  EXPECT_EQ(cell(pane(), 7, 20).fg, kCyan);

  // Down three times, then a page: the bar keeps its row.
  session_->send_keys("Down Down Down");
  EXPECT_TRUE(bar_on(9));
  session_->send_keys("PageDown");
  // A full page down from A00 would start at A18 and leave blank rows; the list stops at 30 - 18 =
  // 12 instead. With the bar still on row 9, the entry under it is 12 + 3, A15.
  EXPECT_TRUE(shows_at(6, 18, "A12.ARC"));
  EXPECT_TRUE(shows_at(23, 18, "A29.ARC"));
  EXPECT_TRUE(bar_on(9));
  EXPECT_TRUE(shows_at(9, 18, "A15.ARC"));

  // Tag A15 and A16: the bar turns blue, the indicator shows.
  session_->send_keys("t");
  EXPECT_TRUE(tagged_bar_on(9));
  EXPECT_TRUE(shows_at(1, 77, " T "));
  // Tagging leaves the bar where it is, so Down is needed to reach A16. The capital T tags like
  // the small one.
  session_->send_keys("Down T");
  EXPECT_TRUE(tagged_bar_on(10));
  // With the bar gone to row 10, A15 shows its tag by the colour of its text.
  EXPECT_TRUE(light_red(cell(pane(), 9, 20)));

  // Home, then untag all, then End.
  session_->send_keys("Home");
  EXPECT_TRUE(shows_at(6, 18, "A00.ARC"));
  EXPECT_TRUE(bar_on(6));
  session_->send_keys("n");
  EXPECT_TRUE(shows_at(1, 77, "   "));
  session_->send_keys("End");
  EXPECT_TRUE(shows_at(23, 18, "A29.ARC"));
  EXPECT_TRUE(bar_on(23));
  // End brings back the window A12 to A29, so rows 9 and 10 hold A15 and A16 again.
  EXPECT_EQ(cell(pane(), 9, 20).fg, kCyan);  // A15, untagged
  EXPECT_EQ(cell(pane(), 10, 20).fg, kCyan);

  quit_with_esc();
}

TEST_F(ShellE2E, SelectByNameAndTheHelpSummary) {
  make_archives(30);
  start();
  ASSERT_TRUE(session_->wait_for("QTY FILES: 30"));

  session_->send_keys("s");
  EXPECT_TRUE(shows_at(4, 1, "Select Filename:"));
  session_->send_text("a2");
  // The list scrolls just far enough to show the match: A20 on row 23 puts A03 on row 6.
  EXPECT_TRUE(shows_at(23, 18, "A20.ARC"));
  EXPECT_TRUE(bar_on(23));
  session_->send_text("5");
  EXPECT_TRUE(shows_at(23, 18, "A25.ARC"));
  session_->send_keys("Enter");
  // The prompt's 16 characters filled columns 1 to 16; the three blanks check the columns right
  // after it, before the heading.
  EXPECT_TRUE(shows_at(4, 17, "   Filename       Size"));
  EXPECT_TRUE(bar_on(23));

  // Kept to prove that closing the help restores the text of every row. The bar is a matter of
  // colour, so it is checked separately.
  const std::vector<std::string> before = rows();
  session_->send_keys("h");
  ASSERT_TRUE(session_->wait_for("MIVO 3.0 VALID COMMAND KEYS"));
  EXPECT_TRUE(session_->wait_for("Press any key to return to MIVO"));
  EXPECT_TRUE(session_->wait_for("Use the highlighted file to Freshen an archive."));
  // An arrow closes it and is not taken as a move.
  session_->send_keys("Up");
  EXPECT_TRUE(eventually([&] { return rows() == before; }));
  EXPECT_TRUE(bar_on(23));
  EXPECT_TRUE(shows_at(23, 18, "A25.ARC"));

  quit_with_esc();
}

TEST_F(ShellE2E, EnterOpensAnArchiveAndEscComesBack) {
  make_archives(30);
  start();
  ASSERT_TRUE(session_->wait_for("QTY FILES: 30"));
  // This tags A02 on row 8 and leaves the bar on A03, so Enter must open the entry under the bar
  // and not the tagged one.
  session_->send_keys("Down Down t Down");
  EXPECT_TRUE(bar_on(9));
  EXPECT_TRUE(shows_at(1, 77, " T "));

  session_->send_keys("Enter");
  ASSERT_TRUE(session_->wait_for("THREE.TXT"));
  EXPECT_TRUE(shows_at(6, 8, "ONE.TXT"));
  // Members are listed by name, not in the order arc added them: THREE comes before TWO.
  EXPECT_TRUE(shows_at(7, 8, "THREE.TXT"));
  EXPECT_TRUE(shows_at(8, 8, "TWO.TXT"));
  EXPECT_TRUE(shows_at(1, 77, "  "));  // no indicator; the frame's border cell follows
  session_->send_keys("Down t");
  // Member names start at column 8, so column 10 is looked at here instead of bar_on()'s column
  // 20.
  EXPECT_TRUE(eventually([&] { return cell(pane(), 7, 10).bg == kBlue; }));
  EXPECT_TRUE(shows_at(1, 77, " T "));

  session_->send_keys("Escape");
  EXPECT_TRUE(session_->wait_for("DIRECTORY OF ARCHIVED FILES"));
  EXPECT_TRUE(shows_at(9, 18, "A03.ARC"));
  EXPECT_TRUE(bar_on(9));
  EXPECT_TRUE(light_red(cell(pane(), 8, 20)));  // A02 still tagged
  EXPECT_TRUE(shows_at(1, 77, " T "));
  EXPECT_TRUE(shows_at(2, 58, "QTY FILES: 30"));

  quit_with_esc();
}

TEST_F(ShellE2E, EnterOnATextFileShowsItThroughList) {
  std::ofstream(root_ + "/arcs/notes.txt") << "first line of the notes\n";
  std::ofstream(root_ + "/arcs/readme.txt") << "the readme\n";
  // The pager shows the file and waits for Enter.
  const std::string pager = root_ + "/pager.sh";
  std::ofstream(pager) << "#!/bin/sh\necho \"PAGER SHOWS $1\"\ncat \"$1\"\nread answer\n";
  chmod(pager.c_str(), 0755);
  // The inner quotes keep sh from expanding the pattern, so mivo receives it as typed.
  start("'*.TXT'", {"PAGER=" + pager});
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF FILES"));
  session_->send_keys("Down");
  EXPECT_TRUE(bar_on(7));

  session_->send_keys("Enter");
  ASSERT_TRUE(session_->wait_for("PAGER SHOWS " + root_ + "/arcs/readme.txt"));
  EXPECT_TRUE(session_->wait_for("the readme"));
  session_->send_keys("Enter");
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF FILES"));
  EXPECT_TRUE(shows_at(6, 18, "NOTES.TXT"));
  EXPECT_TRUE(shows_at(7, 18, "README.TXT"));
  EXPECT_TRUE(bar_on(7));
  // The pager's output must be gone from the screen, not merely covered where the list draws.
  EXPECT_TRUE(eventually([&] { return session_->screen_text().find("PAGER SHOWS") == std::string::npos; }));

  quit_with_esc();
}

// The pager deletes files while it runs: the list read again is shorter,
// and the bar comes to its last entry instead of staying on a gone one.
TEST_F(ShellE2E, TheBarIsOnARealEntryAfterFilesWentWhileListRan) {
  for (int i = 1; i <= 25; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/arcs/f%02d.txt", i);
    std::ofstream(root_ + name) << "file " << i << "\n";
  }
  const std::string pager = root_ + "/pager.sh";
  // The patterns stand outside the quotes so that sh expands them: f10 to f19 and f20 to f25 go,
  // 16 of 25, leaving 9. This pager waits for no key.
  std::ofstream(pager) << "#!/bin/sh\necho \"PAGER RAN\"\nrm -f " << quote(root_ + "/arcs") << "/f1?.txt "
                       << quote(root_ + "/arcs") << "/f2?.txt\n";
  chmod(pager.c_str(), 0755);
  start("'*.TXT'", {"PAGER=" + pager});
  ASSERT_TRUE(session_->wait_for("QTY FILES: 25"));
  session_->send_keys("End");
  EXPECT_TRUE(shows_at(23, 18, "F25.TXT"));
  EXPECT_TRUE(bar_on(23));

  session_->send_keys("Enter");
  ASSERT_TRUE(session_->wait_for("QTY FILES: 9"));
  EXPECT_TRUE(shows_at(6, 18, "F01.TXT"));
  EXPECT_TRUE(shows_at(14, 18, "F09.TXT"));
  // Nine entries from row 6 on end at row 14.
  EXPECT_TRUE(bar_on(14));
  EXPECT_TRUE(shows_at(15, 18, "            "));
  EXPECT_TRUE(shows_at(23, 18, "            "));
  EXPECT_NE(cell(pane(), 23, 20).bg, kRed);
  // The bar moves from there as on any list: up to F08.
  session_->send_keys("Up");
  EXPECT_TRUE(bar_on(13));
  quit_with_esc();
}

// The alias that MIVO shows for a long folder name can be typed back, in
// lower case too: ~ stays ~.
TEST_F(ShellE2E, AnAliasTypedAtTheCPromptOpensItsFolder) {
  make_archives(1);
  fs::create_directories(root_ + "/Long Folder");
  // The copy has a name of its own, so seeing INSIDE.ARC proves the list came from the new folder.
  fs::copy_file(root_ + "/arcs/a00.arc", root_ + "/Long Folder/inside.arc");
  start();
  ASSERT_TRUE(session_->wait_for("A00.ARC"));
  session_->send_keys("c");
  ASSERT_TRUE(session_->wait_for("CHANGE DRIVE:\\PATH"));
  session_->send_text("c:\\longfo~1\\*.arc");
  // The typed text is echoed in capitals before Enter is pressed.
  EXPECT_TRUE(session_->wait_for("C:\\LONGFO~1\\*.ARC"));
  session_->send_keys("Enter");
  EXPECT_TRUE(shows_at(2, 1, "Current Drive: C:\\LONGFO~1\\*.ARC"));
  EXPECT_TRUE(shows_at(6, 18, "INSIDE.ARC"));
  EXPECT_TRUE(bar_on(6));
  quit_with_esc();
}

TEST_F(ShellE2E, HostPathArgumentOpensTheArchiveAndAltXEnds) {
  make_archives(2);
  // The path is relative to arcs/, where start() runs the command.
  start("./a01.arc");
  ASSERT_TRUE(session_->wait_for("THREE.TXT"));
  EXPECT_TRUE(shows_at(6, 8, "ONE.TXT"));
  quit_with_esc("M-x");
}

TEST_F(ShellE2E, NoMatchIsAnEmptyListThatStillRuns) {
  start();
  EXPECT_TRUE(session_->wait_for("Sorry!  I can't find any files that match 'C:\\ARCS\\*.ARC' (no file matches)"))
      << session_->screen_text();
  // The blanks after 0 rule out a longer number.
  EXPECT_TRUE(shows_at(2, 58, "QTY FILES: 0  ")) << session_->screen_text();
  expect_normal_end(*session_, "M-x");
  expect_terminal_back();
}

// Runs mivo without a terminal, with an environment entry; its exit status
// and its output (standard output and error).
int run_plain_env(const std::string& env, const std::string& args, std::string* out) {
  // Relative paths in args are thus taken from /tmp, which the tests with C=/tmp need.
  const std::string cd = "cd /tmp && ";
  // env is quoted as one word, while args goes in raw and is split by sh. Input comes from
  // /dev/null, so nothing can wait for a key.
  FILE* p = popen((cd + (env.empty() ? "" : "env " + quote(env) + " ") + quote(kMivo) + " " + args +
                   " </dev/null 2>&1")
                      .c_str(),
                  "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  out->clear();
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  int status = pclose(p);
  // pclose() returns a wait status that must be decoded; -1 stands for an end by signal and cannot
  // be confused with an exit status of 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_plain(const std::string& args, std::string* out) { return run_plain_env("", args, out); }

TEST(ShellPlain, HelpVersionAndBannerNeedNoTerminal) {
  std::string out;
  EXPECT_EQ(run_plain("--help", &out), 0);
  EXPECT_NE(out.find("MIVO_DRIVES"), std::string::npos) << out;
  EXPECT_NE(out.find("Alt-X"), std::string::npos) << out;
  EXPECT_EQ(run_plain("--version", &out), 0);
  // rfind() from position 0 matches only at the very start, so this is a prefix test.
  EXPECT_EQ(out.rfind("mivo 3.", 0), 0u) << out;
  EXPECT_EQ(run_plain("r", &out), 0);
  EXPECT_FALSE(out.empty());
  EXPECT_EQ(out.find("needs a terminal"), std::string::npos) << out;
}

TEST(ShellPlain, StartFailuresEndWithStatusOneAndAMessage) {
  std::string out;
  EXPECT_EQ(run_plain_env("MIVO_DRIVES=nonsense", "", &out), 1);
  EXPECT_FALSE(out.empty());
  EXPECT_EQ(run_plain_env("MIVO_DRIVES=C=/tmp/mivo-no-such-drive-folder", "", &out), 1);
  EXPECT_FALSE(out.empty());
  // A host path that lies on no drive.
  EXPECT_EQ(run_plain_env("MIVO_DRIVES=C=/tmp", "/usr", &out), 1);
  EXPECT_NE(out.find("/usr: not a path on any drive"), std::string::npos) << out;
  // A folder that is not there is named as such.
  EXPECT_EQ(run_plain_env("MIVO_DRIVES=C=/tmp", "./mivo-no-such-folder/x.arc", &out), 1);
  EXPECT_NE(out.find("the folder ./mivo-no-such-folder does not exist"), std::string::npos) << out;
}

TEST(ShellPlain, ExitNoteIsNotStoredAsText) {
  const std::string binary = slurp(kMivo);
  // On an empty string the two absence checks below would pass without proving anything.
  ASSERT_FALSE(binary.empty());
  EXPECT_EQ(binary.find("Keep your archives safe!"), std::string::npos);
  EXPECT_EQ(binary.find("a keyboard shell for ARC archives"), std::string::npos);
  // This text must be found, which shows that the search does see plain strings in the binary.
  EXPECT_NE(binary.find("Thanks for using MIVO!"), std::string::npos);
}

}  // namespace
