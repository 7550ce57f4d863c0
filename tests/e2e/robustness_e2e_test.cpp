// mivo in a real terminal under what terminals and users do to it: resizes,
// signals, control keys, external programs that fail, a folder that goes.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/mivo_e2e_support.h"
#include "e2e/tmux_session.h"

namespace fs = std::filesystem;
using namespace mivo_e2e;

namespace {

// What the shell showed before mivo started; it must be there again after.
const std::string kBefore = "text of the shell before mivo";
const std::string kListTitle = "DIRECTORY OF ARCHIVED FILES";

class RobustnessE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path.empty());
    root_ = tmp_.path;
    arcs_ = root_ + "/arcs";
    fs::create_directories(arcs_);
    ASSERT_TRUE(make_archive(arcs_, "a.arc", {{"ONE.TXT", "one\n"}, {"TWO.TXT", "two two\n"}}));
    ASSERT_TRUE(make_archive(arcs_, "b.arc", {{"THREE.TXT", "three\n"}}));
    write_file(arcs_ + "/notes.txt", "the notes\n");
    write_file(arcs_ + "/readme.txt", "the readme\n");
  }
  void TearDown() override { session_.reset(); }

  // mivo in arcs/ after a line of the shell's own; afterwards the terminal's
  // modes go to stty.txt. host_env is set for mivo alone, so the shell keeps
  // its PATH. With job control, as in a login shell, mivo is the terminal's
  // foreground process group and the shell is not; without it (a shell
  // with job control ends itself when its job dies of SIGINT, taking that
  // for a Ctrl-C) the shell and mivo share one.
  void start(const std::string& args = "", std::vector<std::string> env = {},
             const std::string& host_env = "", bool job_control = true) {
    env.push_back("MIVO_DRIVES=C=" + root_);
    const std::string command = std::string(job_control ? "set -m; " : "") + "ulimit -c 0; echo " + quote(kBefore) + "; " + host_env + " " +
                                quote(kMivo) + " " + args + "; s=$?; stty -a > " +
                                quote(root_ + "/stty.txt") + "; (exit $s)";
    session_ = std::make_unique<TmuxSession>(command, arcs_, env);
  }

  std::string screen() { return session_->screen_text(); }
  bool shows(const std::string& text) { return session_->wait_for(text); }
  bool gone(const std::string& text) {
    return eventually([&] { return screen().find(text) == std::string::npos; });
  }
  bool rows_become(const std::vector<std::string>& rows) {
    return eventually([&] { return session_->capture() == rows; });
  }
  // The pane once mivo waits for a key with its screen drawn.
  std::vector<std::string> settled_rows() { return session_->settled("mivo"); }
  bool running() { return session_->program_pid("mivo") > 0 && session_->wait_exit(0) == -1; }

  // mivo still takes keys: the help screen comes and goes, and the list
  // shows the rows given.
  void expect_answers_keys(const std::vector<std::string>& list) {
    session_->send_keys("h");
    EXPECT_TRUE(shows("MIVO 3.0 VALID COMMAND KEYS")) << screen();
    session_->send_keys("Space");
    EXPECT_TRUE(rows_become(list)) << screen();
  }

  void quit() { expect_normal_end(*session_, "Escape"); }

  // The normal screen with the shell's text of before, in its normal modes.
  void expect_terminal_back(bool text_of_before = true) {
    expect_normal_modes(root_ + "/stty.txt");
    EXPECT_EQ(session_->display("#{alternate_on}"), "0");
    if (text_of_before) {
      EXPECT_TRUE(shows(kBefore)) << screen();
    }
  }

  TempFolder tmp_;
  std::string root_;
  std::string arcs_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(RobustnessE2E, ResizeBelowTheScreenShowsTheNoticeAndBackShowsTheList) {
  start();
  ASSERT_TRUE(shows("QTY FILES: 2")) << screen();
  const std::vector<std::string> list = settled_rows();

  session_->resize(70, 20);
  ASSERT_TRUE(shows("mivo needs a terminal of 80 x 25 characters; this one is 70 x 20")) << screen();
  EXPECT_TRUE(gone(kListTitle));
  session_->resize(80, 24);
  ASSERT_TRUE(shows("this one is 80 x 24")) << screen();

  session_->resize(80, 25);
  EXPECT_TRUE(rows_become(list)) << screen();
  // Larger than needed: the screen stands in the top left corner.
  session_->resize(100, 30);
  EXPECT_TRUE(eventually([&] {
    std::vector<std::string> rows = session_->capture();
    for (size_t r = 0; r < list.size(); ++r)
      if (rows.size() <= r || rows[r].compare(0, list[r].size(), list[r]) != 0) return false;
    return true;
  })) << screen();
  session_->resize(80, 25);
  EXPECT_TRUE(rows_become(list)) << screen();
  expect_answers_keys(list);
  quit();
  expect_terminal_back();
}

TEST_F(RobustnessE2E, ResizeWhileAProgramRunsIsDrawnWhenItEnds) {
  const std::string pager = root_ + "/pager.sh";
  write_file(pager, "#!/bin/sh\necho PAGER WAITING\nread answer\n", true);
  start("'*.TXT'", {"PAGER=" + pager});
  ASSERT_TRUE(shows("DIRECTORY OF FILES")) << screen();
  const std::vector<std::string> list = settled_rows();
  session_->send_keys("Enter");
  ASSERT_TRUE(shows("PAGER WAITING")) << screen();
  session_->resize(70, 20);
  session_->send_keys("Enter");
  ASSERT_TRUE(shows("this one is 70 x 20")) << screen();
  session_->resize(80, 25);
  EXPECT_TRUE(rows_become(list)) << screen();
  expect_answers_keys(list);
  quit();
  // Full-screen mode came back at 70 x 20, and tmux refits the normal screen
  // it kept at that size with rows of the full screen when it goes.
  expect_terminal_back(false);
}

TEST_F(RobustnessE2E, SignalsAndACrashLeaveTheTerminalAsItWas) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV}) {
    SCOPED_TRACE(sig);
    fs::remove(root_ + "/stty.txt");
    // A sanitizer's crash report would scroll the screen of before away.
    start("", {"ASAN_OPTIONS=handle_segv=0"});
    ASSERT_TRUE(shows(kListTitle)) << screen();
    ASSERT_TRUE(gone(kBefore));
    const int pid = session_->program_pid("mivo");
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    EXPECT_EQ(session_->wait_exit(), 128 + sig);
    expect_terminal_back();
    EXPECT_TRUE(gone(kListTitle)) << screen();
  }
}

TEST_F(RobustnessE2E, KeysWhileTheTerminalIsTooSmallAreDropped) {
  start();
  ASSERT_TRUE(shows(kListTitle)) << screen();
  const std::vector<std::string> list = settled_rows();
  session_->resize(60, 20);
  ASSERT_TRUE(shows("this one is 60 x 20")) << screen();
  // The notice fits the terminal: its size on a line of its own.
  EXPECT_TRUE(shows("mivo needs a terminal of 80 x 25 characters;")) << screen();
  // D then Y would delete A.ARC, the highlighted file.
  session_->send_keys("d");
  session_->send_keys("y");
  session_->resize(50, 20);
  ASSERT_TRUE(shows("this one is 50 x 20")) << screen();
  session_->resize(80, 25);
  EXPECT_TRUE(rows_become(list)) << screen();
  EXPECT_TRUE(fs::exists(arcs_ + "/a.arc"));
  expect_answers_keys(list);
  quit();
  expect_terminal_back();
}

TEST_F(RobustnessE2E, SigtermWhileThePagerRunsLeavesTheTerminalAndNoWorkFolder) {
  start("a.arc", {"PAGER=less", "LESS="});
  ASSERT_TRUE(shows("ARCHIVE: C:\\ARCS\\A.ARC")) << screen();
  session_->send_keys("v");
  ASSERT_TRUE(shows("one")) << screen();
  ASSERT_EQ(work_folders_in(arcs_).size(), 1u);
  const int pid = session_->program_pid("mivo");
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(session_->wait_exit(), 128 + SIGTERM);
  expect_terminal_back(false);
  EXPECT_TRUE(work_folders_in(arcs_).empty());
}

TEST_F(RobustnessE2E, CtrlCAndCtrlBackslashAreKeysThatStopNothing) {
  start();
  ASSERT_TRUE(shows(kListTitle)) << screen();
  const std::vector<std::string> list = settled_rows();
  // A file grown past its limit makes a write fail; the signal ends nothing.
  kill(session_->program_pid("mivo"), SIGXFSZ);
  session_->send_keys("-H 03 1c");  // Ctrl-C, Ctrl-backslash
  expect_answers_keys(list);
  EXPECT_TRUE(running());
  quit();
  expect_terminal_back();
}

TEST_F(RobustnessE2E, CtrlCInAnExternalProgramEndsItAndNotMivo) {
  // A pager that waits until it is interrupted.
  const std::string pager = root_ + "/pager.sh";
  write_file(pager, "#!/bin/sh\necho PAGER WAITING\nexec sleep 600\n", true);
  start("'*.TXT'", {"PAGER=" + pager});
  ASSERT_TRUE(shows("DIRECTORY OF FILES")) << screen();
  const std::vector<std::string> list = settled_rows();
  session_->send_keys("Enter");
  ASSERT_TRUE(shows("PAGER WAITING")) << screen();
  session_->send_keys("C-c");
  // The interrupted program's status is shown on the normal screen first.
  ASSERT_TRUE(shows("Press any key to return to MIVO.")) << screen();
  EXPECT_TRUE(shows("PAGER WAITING")) << screen();
  session_->send_keys("Space");
  EXPECT_TRUE(rows_become(list)) << screen();
  EXPECT_TRUE(running());
  expect_answers_keys(list);
  quit();
  expect_terminal_back();
}

// A stop sent to mivo itself while a program runs is not lost: the program
// finishes, and then mivo ends as the signal ends it when it is idle.
TEST_F(RobustnessE2E, InterruptSentWhileAProgramRunsEndsMivoAfterIt) {
  const std::string pager = root_ + "/pager.sh";
  write_file(pager,
             "#!/bin/sh\necho PAGER WAITING\n: > \"$0.started\"\nsleep 0.5\n: > \"$0.finished\"\n", true);
  for (int sig : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(sig);
    fs::remove(pager + ".started");
    fs::remove(pager + ".finished");
    fs::remove(root_ + "/stty.txt");
    start("'*.TXT'", {"PAGER=" + pager}, "", false);
    ASSERT_TRUE(shows("DIRECTORY OF FILES")) << screen();
    session_->send_keys("Enter");
    ASSERT_TRUE(eventually([&] { return fs::exists(pager + ".started"); })) << screen();
    const int pid = session_->program_pid("mivo");
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    EXPECT_EQ(session_->wait_exit(), 128 + sig);
    EXPECT_TRUE(fs::exists(pager + ".finished"));
    expect_terminal_back(false);
    EXPECT_TRUE(gone(kListTitle)) << screen();
  }
}

// A program that fails or cannot be found: mivo goes on, its screen drawn
// again; the program's own message stays on the normal screen.
struct FailingRun {
  const char* name;
  const char* args;
  std::vector<std::string> env;   // for the shell and mivo; {root} is the folder
  const char* host_env;           // for mivo alone
  std::vector<std::string> keys;  // tmux keys, or "=TEXT" typed literally, or "?TEXT" waited for
  const char* message;            // the failure as the program reported it, if it did
  const char* status;             // how mivo reports the end, before the key's request
};

std::string with_root(std::string s, const std::string& root) {
  for (size_t at; (at = s.find("{root}")) != std::string::npos;) s.replace(at, 6, root);
  return s;
}

TEST_F(RobustnessE2E, FailingOrMissingProgramsLeaveMivoRunningAndRepainted) {
  const std::string comspec = root_ + "/comspec.sh";
  write_file(comspec, "#!/bin/sh\necho \"interpreter failed on: $2\"\nexit 1\n", true);
  const std::vector<FailingRun> runs = {
      {"COMSPEC that fails, extracting a member",
       "a.arc",
       {"COMSPEC={root}/comspec.sh"},
       "",
       {"x", "?DESTINATION OPTIONS:", "Enter"},
       "interpreter failed on: PKXARC -X C:\\ARCS\\A.ARC C:\\ARCS ONE.TXT",
       "The command ended with status 1. "},
      {"arc missing, adding a file",
       "",
       {},
       "PATH=/nonexistent",
       {"a", "?of the Destination Archive.", "=NEW.ARC", "Enter"},
       "pkarc: cannot run arc: no such file or directory",
       "The command ended with status 1. "},
      {"PAGER missing, viewing a file",
       "'*.TXT'",
       {"PAGER=/nonexistent/pager"},
       "",
       {"Enter"},
       "list: cannot run the pager /nonexistent/pager: no such file or directory",
       "The command ended with status 1. "},
      {"COMSPEC missing, extracting all members",
       "a.arc",
       {"COMSPEC={root}/nocmd"},
       "",
       {"e", "?DESTINATION OPTIONS:", "Enter"},
       nullptr,
       "mivo: cannot run {root}/nocmd: no such file or directory\n"},
  };
  for (const FailingRun& run : runs) {
    SCOPED_TRACE(run.name);
    std::vector<std::string> env;
    for (const std::string& e : run.env) env.push_back(with_root(e, root_));
    start(run.args, env, run.host_env);
    ASSERT_TRUE(shows("QTY FILES:")) << screen();
    const std::vector<std::string> before = settled_rows();
    for (const std::string& k : run.keys) {
      if (k[0] == '?')
        ASSERT_TRUE(shows(k.substr(1))) << screen();
      else if (k[0] == '=')
        session_->send_text(k.substr(1));
      else
        session_->send_keys(k);
    }
    // Its messages and its status stay on the normal screen until a key.
    const std::string status = with_root(run.status, root_);
    const size_t line_end = status.find('\n');
    if (line_end != std::string::npos) {
      ASSERT_TRUE(shows(status.substr(0, line_end))) << screen();
      ASSERT_TRUE(shows("Press any key to return to MIVO.")) << screen();
    } else {
      ASSERT_TRUE(shows(status + "Press any key to return to MIVO.")) << screen();
    }
    EXPECT_EQ(session_->display("#{alternate_on}"), "0");
    if (run.message != nullptr) {
      EXPECT_TRUE(shows(run.message)) << screen();
    }
    session_->send_keys("Space");
    // The help key is read only after the program has ended.
    expect_answers_keys(before);
    EXPECT_TRUE(running());
    EXPECT_EQ(session_->display("#{alternate_on}"), "1");
    quit();
    expect_terminal_back();
    if (run.message != nullptr) {
      EXPECT_TRUE(shows(run.message)) << screen();
    }
  }
  EXPECT_FALSE(fs::exists(arcs_ + "/new.arc"));
}

TEST_F(RobustnessE2E, FolderDeletedWhileListedIsAnEmptyListAtTheNextRescan) {
  start();
  ASSERT_TRUE(shows(kListTitle)) << screen();
  session_->send_keys("Enter");
  ASSERT_TRUE(shows("ARCHIVE: C:\\ARCS\\A.ARC")) << screen();
  fs::remove_all(arcs_);
  // Back to the file list: its folder is read again, and nothing matches.
  session_->send_keys("Escape");
  EXPECT_TRUE(shows("Sorry!  I can't find any files that match 'C:\\ARCS\\*.ARC' (no such folder)")) << screen();
  EXPECT_TRUE(shows("QTY FILES: 0")) << screen();
  EXPECT_TRUE(running());
  quit();
  expect_terminal_back();
}

}  // namespace
