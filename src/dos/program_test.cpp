/*
 * Checks how programs are ended, started and cleaned up, and how the environment and the tools
 * folder are found. Small shell scripts act as the children, so their exit status or a file they
 * write shows what they received. Tests that change signal handlers or COMSPEC put the earlier
 * state back at their end.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "dos/dos.h"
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
  // A program may itself exit with 127, so this must stay distinct from the -1 for a program that
  // could not be started.
  EXPECT_EQ(dos_exec("sh", {"sh", "-c", "exit 127"}), 127);
  // Death by a signal is reported as 128 plus its number, here 128 + 15 = 143.
  EXPECT_EQ(dos_exec("sh", {"sh", "-c", "kill -TERM $$"}), 128 + SIGTERM);
  EXPECT_EQ(dos_exec("/no/such/program", {"x"}), -1);
  EXPECT_EQ(dos_exec("no-such-program-mivo", {"no-such-program-mivo"}), -1);
  EXPECT_EQ(dos_exec("", {}), -1);
}

TEST(DosExec, PassesArgumentsAsTheyAreWithoutAShell) {
  // "$1" is the argument itself: no word splitting, globbing or substitution.
  EXPECT_EQ(dos_exec("sh", {"sh", "-c", "test \"$1\" = 'a b;*$(x)'", "sh", "a b;*$(x)"}), 0);
  EXPECT_EQ(dos_exec("sh", {"sh", "-c", "test $# = 0"}), 0);
}

volatile sig_atomic_t g_interrupts = 0;

// An ignored signal stays ignored across exec. If the child did not get the default action back,
// it would outlive its own interrupt and exit with 3.
TEST(DosExec, ChildGetsDefaultInterruptAndParentIgnoresItWhileWaiting) {
  struct sigaction mine = {}, before = {};
  mine.sa_handler = [](int) { g_interrupts = g_interrupts + 1; };
  sigemptyset(&mine.sa_mask);
  sigaction(SIGINT, &mine, &before);
  g_interrupts = 0;
  // The child interrupts itself: it must die of it.
  EXPECT_EQ(dos_exec("sh", {"sh", "-c", "kill -INT $$; sleep 1; exit 3"}), 128 + SIGINT);
  // The child interrupts the waiting parent, which must not notice.
  EXPECT_EQ(dos_exec("sh", {"sh", "-c", "kill -INT $PPID; kill -QUIT $PPID; exit 4"}), 4);
  EXPECT_EQ(g_interrupts, 0);
  // Afterwards the parent's own handler is back.
  raise(SIGINT);
  EXPECT_EQ(g_interrupts, 1);
  sigaction(SIGINT, &before, nullptr);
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
