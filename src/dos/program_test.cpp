#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos_internal.h"
#include "dos/environment.h"
#include "dos/error_words.h"
#include "dos/exec.h"
#include "dos/exit.h"
#include "dos/find.h"
#include "dos/signal_cleanup.h"
#include "dos/test_folder.h"

namespace {

TEST(DosExit, ThrowsTheStatus) {
  for (int status : {0, 1, 255}) {
    try {
      dos_exit(status);
      ADD_FAILURE() << "dos_exit returned";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, status);
    }
  }
}

TEST(DosExec, ReturnsTheStatusOfTheProgram) {
  EXPECT_EQ(dos_exec("true", {"true"}), 0);
  EXPECT_EQ(dos_exec("sh", {"sh", "-c", "exit 7"}), 7);
  EXPECT_EQ(dos_exec("sh", {"sh", "-c", "exit 127"}), 127);
  EXPECT_EQ(dos_exec("sh", {"sh", "-c", "kill -TERM $$"}), 128 + SIGTERM);
  // One that cannot start gives the reason.
  EXPECT_EQ(dos_exec("/no/such/program", {"x"}), -ENOENT);
  {
    // On a PATH with a folder the user may not search, the search says
    // EACCES instead: look on one that every user may search.
    const char* was = getenv("PATH");
    const std::string path = was ? was : "";
    setenv("PATH", "/usr/bin:/bin", 1);
    EXPECT_EQ(dos_exec("no-such-program-mivo", {"no-such-program-mivo"}), -ENOENT);
    if (was != nullptr) {
      setenv("PATH", path.c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }
  EXPECT_EQ(dos_exec("", {}), -ENOENT);
  EXPECT_EQ(dos_exec("/dev/null", {"null"}), -EACCES);
  EXPECT_EQ(dos_error_words(EACCES), "permission denied");
  EXPECT_EQ(dos_error_words(EIO), "input/output error");
}

TEST(DosExec, PassesArgumentsAsTheyAreWithoutAShell) {
  // "$1" is the argument itself: no word splitting, globbing or substitution.
  EXPECT_EQ(dos_exec("sh", {"sh", "-c", "test \"$1\" = 'a b;*$(x)'", "sh", "a b;*$(x)"}), 0);
  EXPECT_EQ(dos_exec("sh", {"sh", "-c", "test $# = 0"}), 0);
}

volatile sig_atomic_t g_interrupts = 0;
volatile sig_atomic_t g_quits = 0;
volatile sig_atomic_t g_child_when_noted = -1;

TEST(DosExec, AnInterruptSentWhileAChildRunsActsWhenItHasEnded) {
  struct sigaction mine = {}, before_int = {}, before_quit = {};
  mine.sa_handler = [](int sig) {
    if (sig == SIGINT)
      g_interrupts = g_interrupts + 1;
    else
      g_quits = g_quits + 1;
    g_child_when_noted = dos_running_child();
  };
  sigemptyset(&mine.sa_mask);
  sigaction(SIGINT, &mine, &before_int);
  sigaction(SIGQUIT, &mine, &before_quit);
  g_interrupts = 0;
  g_quits = 0;
  // The child gets the default action: it dies of its own interrupt.
  EXPECT_EQ(dos_exec("sh", {"sh", "-c", "kill -INT $$; sleep 1; exit 3"}), 128 + SIGINT);
  EXPECT_EQ(g_interrupts, 0);
  // Sent to the waiting parent: the child runs to its end, and then the
  // parent's own handler has each signal once, with no child left.
  EXPECT_EQ(dos_exec("sh", {"sh", "-c", "kill -INT $PPID; kill -QUIT $PPID; sleep 0.1; exit 4"}), 4);
  EXPECT_EQ(g_interrupts, 1);
  EXPECT_EQ(g_quits, 1);
  EXPECT_EQ(g_child_when_noted, 0);
  // An interrupt that is ignored stays ignored.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGQUIT, &ignore, nullptr);
  EXPECT_EQ(dos_exec("sh", {"sh", "-c", "kill -QUIT $PPID; exit 5"}), 5);
  EXPECT_EQ(g_quits, 1);
  sigaction(SIGINT, &before_int, nullptr);
  sigaction(SIGQUIT, &before_quit, nullptr);
}

TEST(DosEnvironment, EmptyCountsAsUnset) {
  setenv("MIVO_TEST_VAR", "value", 1);
  EXPECT_STREQ(dos_getenv("MIVO_TEST_VAR"), "value");
  setenv("MIVO_TEST_VAR", "", 1);
  EXPECT_EQ(dos_getenv("MIVO_TEST_VAR"), nullptr);
  unsetenv("MIVO_TEST_VAR");
  EXPECT_EQ(dos_getenv("MIVO_TEST_VAR"), nullptr);
}

class ToolsDirTest : public DosFolderTest {};

TEST_F(ToolsDirTest, FoundBesideTheRealBinFolder) {
  write(root + "/prefix/bin/mivo");
  std::filesystem::create_directories(root + "/elsewhere");
  // Started through this link, the program must still find the folder beside its real place, not
  // one under elsewhere.
  symlink((root + "/prefix/bin/mivo").c_str(), (root + "/elsewhere/mivo").c_str());
  EXPECT_EQ(dos_tools_dir((root + "/prefix/bin/mivo").c_str()), root + "/prefix/libexec/mivo");
  EXPECT_EQ(dos_tools_dir((root + "/elsewhere/mivo").c_str()), root + "/prefix/libexec/mivo");

  const char* saved = getenv("COMSPEC");
  // Copied because the setenv calls below may make the pointer from getenv invalid.
  std::string keep = saved != nullptr ? saved : "";
  // An empty COMSPEC gets the default just as an unset one does, while a value already there is
  // kept.
  setenv("COMSPEC", "", 1);
  dos_default_comspec((root + "/elsewhere/mivo").c_str());
  EXPECT_STREQ(getenv("COMSPEC"), (root + "/prefix/libexec/mivo/mivo-cmd").c_str());
  setenv("COMSPEC", "/bin/other", 1);
  dos_default_comspec((root + "/prefix/bin/mivo").c_str());
  EXPECT_STREQ(getenv("COMSPEC"), "/bin/other");
  unsetenv("COMSPEC");
  dos_default_comspec((root + "/prefix/bin/mivo").c_str());
  EXPECT_STREQ(getenv("COMSPEC"), (root + "/prefix/libexec/mivo/mivo-cmd").c_str());
  if (saved != nullptr) setenv("COMSPEC", keep.c_str(), 1); else unsetenv("COMSPEC");
}

}  // namespace

class DosChildrenTest : public DosFolderTest {};

// The folder, standard input and output are arranged before the program
// starts, or it does not start: a tool run in the wrong folder would work
// on the wrong files.
TEST_F(DosChildrenTest, AChildWhoseFolderCannotBeEnteredDoesNotRun) {
  struct Case {
    const char* why;
    std::string cwd;
    int error;
  };
  const std::vector<Case> cases = {
      {"missing", root + "/none", -ENOENT},
      {"a file", root + "/ran", -ENOTDIR},
  };
  write(root + "/ran", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DosChild child;
    child.argv = {"sh", "-c", "echo here > \"$0\"", root + "/marker"};
    child.cwd = c.cwd;
    EXPECT_EQ(dos_run(child), c.error);
    EXPECT_FALSE(exists(root + "/marker"));
  }
  DosChild child;
  child.argv = {"sh", "-c", "pwd > \"$0\"", root + "/marker"};
  child.cwd = root + "/c";
  EXPECT_EQ(dos_run(child), 0);
  EXPECT_EQ(read(root + "/marker"), root + "/c\n");
}

TEST_F(DosChildrenTest, CleanupAsksAChildToStopAndWaitsWhileItTidiesUp) {
  // A child that needs a moment after SIGTERM, as a tool removing its
  // work folders does; a SIGKILL would leave "tidied" unwritten.
  const std::string tidied = root + "/tidied";
  DosChild child;
  // The first argument after the script becomes $0, so the script gets the path of its marker file
  // without quoting it into the text.
  child.argv = {"sh", "-c", "trap 'sleep 0.3; echo done > \"$0\"; exit 0' TERM; echo up > \"$0.up\"; while :; do sleep 0.05; done",
                tidied};
  int pid = dos_spawn(child);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(dos_running_child(), pid);  // known from its start, before any wait
  // The script writes the .up file after setting its trap. A SIGTERM sent earlier would kill the
  // shell at once, so the test waits for that file, for about five seconds at least.
  for (int i = 0; i < 5000 && !std::filesystem::exists(tidied + ".up"); ++i) usleep(1000);
  ASSERT_TRUE(std::filesystem::exists(tidied + ".up"));
  dos_signal_cleanup();
  // The child sleeps 0.3 seconds before writing this, so the text is there only if the cleanup
  // waited for it.
  EXPECT_EQ(read(tidied), "done\n");
  EXPECT_EQ(dos_running_child(), 0);
}

// A crash or a stop never hangs on a child that does not answer: one that
// ignores SIGTERM is waited for up to the limit, then left running.
TEST_F(DosChildrenTest, CleanupWaitsForAChildThatIgnoresTheStopOnlyUpToTheLimit) {
  DosChild child;
  child.argv = {"sh", "-c", "trap '' TERM; echo up > \"$0\"; while :; do sleep 0.05; done", root + "/up"};
  const int pid = dos_spawn(child);
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 5000 && !exists(root + "/up"); ++i) usleep(1000);
  ASSERT_TRUE(exists(root + "/up"));
  dos_detail::stop_children(100);
  EXPECT_EQ(kill(pid, 0), 0) << "the child was ended, not left";
  kill(pid, SIGKILL);
  EXPECT_EQ(dos_wait(pid), 128 + SIGKILL);
}
