// What MIVO leaves behind: a view works where nothing may be written, and a
// stop signal in the middle of a copy or an add leaves no scratch file, no
// work folder and no archiver running, and the archive whole or as it was.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/ops_e2e_support.h"

namespace ops_e2e {
namespace {

const std::string kNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";

// Every entry of a host folder with its size and modification time.
std::vector<std::string> snapshot(const std::string& folder) {
  std::vector<std::string> entries;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    struct stat st;
    if (lstat(e.path().c_str(), &st) != 0) continue;
    entries.push_back(e.path().filename().string() + " " + std::to_string(st.st_size) + " " +
                      std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                      std::to_string(st.st_mode));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The names in a folder that begin with the prefix.
std::vector<std::string> named_like(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
    const std::string n = e.path().filename().string();
    if (n.rfind(prefix, 0) == 0) found.push_back(e.path().string());
  }
  return found;
}

// Processes of that name whose working folder or arguments lie below the
// folder: an archiver that MIVO started and that ran on after it.
std::vector<int> programs_below(const std::string& name, const std::string& folder) {
  std::vector<int> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* d = readdir(proc)) {
    const int pid = std::atoi(d->d_name);
    if (pid <= 0) continue;
    const std::string base = "/proc/" + std::to_string(pid);
    std::string comm;
    std::getline(std::ifstream(base + "/comm"), comm);
    if (comm != name) continue;
    char cwd[4096];
    const ssize_t n = readlink((base + "/cwd").c_str(), cwd, sizeof cwd - 1);
    const std::string where = n > 0 ? std::string(cwd, static_cast<size_t>(n)) : "";
    std::string args((std::istreambuf_iterator<char>(std::ifstream(base + "/cmdline").rdbuf())), {});
    if (where.rfind(folder, 0) == 0 || args.find(folder) != std::string::npos) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

class ScratchE2E : public OpsE2E {
 protected:
  int mivo_pid() { return session_->program_pid("mivo"); }
};

TEST_F(ScratchE2E, ViewOfTwoMembersInAFolderThatCannotBeWritten) {
  if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed to run as a normal user";
  const std::string runner = geteuid() == 0 ? kNobody : "";
  ASSERT_TRUE(make_archive(host("ro"), "data.arc", {{"ONE.TXT", "the first\n"}, {"TWO.TXT", "the second\n"}}));
  const std::string pager = make_logging_pager();
  for (const char* log : {"pager.log", "pager.stty"}) {
    std::ofstream(host(log)).flush();
    chmod(host(log).c_str(), 0666);
  }
  fs::create_directories(host("tmp"));
  chmod(host("tmp").c_str(), 01777);
  chmod(root_.c_str(), 0755);
  chmod(host("work").c_str(), 0755);
  chmod(host("ro/data.arc").c_str(), 0444);
  chmod(host("ro").c_str(), 0555);
  const std::vector<std::string> before = snapshot(host("ro"));

  start("ro", "data.arc", {"PAGER=" + pager, "TMPDIR=" + host("tmp")}, runner);
  ASSERT_TRUE(shows_at(6, 8, "ONE.TXT")) << dump();
  const std::vector<std::string> archive_screen = settled_rows();
  session_->send_keys("v");
  ASSERT_TRUE(eventually([&] { return slurp(host("pager.log")).find("the first\n") != std::string::npos; }))
      << dump() << slurp(host("pager.log"));
  EXPECT_TRUE(shown_from_a_work_folder(slurp(host("pager.log")), "tmp", "one.txt", "the first\n"))
      << slurp(host("pager.log"));
  ASSERT_TRUE(eventually([&] { return rows() == archive_screen; })) << dump();
  std::remove(host("pager.log").c_str());
  std::ofstream(host("pager.log")).flush();
  chmod(host("pager.log").c_str(), 0666);
  session_->send_keys("Down");
  ASSERT_TRUE(plain_bar_on(7, 10));
  session_->send_keys("v");
  ASSERT_TRUE(eventually([&] { return slurp(host("pager.log")).find("the second\n") != std::string::npos; }))
      << dump();
  EXPECT_TRUE(shown_from_a_work_folder(slurp(host("pager.log")), "tmp", "two.txt", "the second\n"))
      << slurp(host("pager.log"));
  EXPECT_TRUE(eventually([&] { return work_folders_in(host("tmp")).empty(); }));
  EXPECT_EQ(snapshot(host("ro")), before);
  quit_with_esc();
  EXPECT_EQ(snapshot(host("ro")), before);
  chmod(host("ro").c_str(), 0755);
}

TEST_F(ScratchE2E, StopInTheMiddleOfACopyLeavesNoHiddenFile) {
  write_file("backup/old.txt", "old\n");
  {
    // Sparse: large to copy, nothing on the disk.
    std::ofstream(host("work/big.dat")).flush();
    ASSERT_EQ(truncate(host("work/big.dat").c_str(), 3LL << 30), 0);
  }
  // SIGHUP is the terminal closed.
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    start("work", "'*.*'");
    ASSERT_TRUE(session_->wait_for("DIRECTORY OF FILES")) << dump();
    ASSERT_TRUE(shows_at(6, 18, "BIG.DAT")) << dump();
    session_->send_keys("M-c");
    ASSERT_TRUE(shows_at(3, 11, " COPY C:\\WORK\\BIG.DAT TO:")) << dump();
    session_->send_text("\\backup");
    session_->send_keys("Enter");
    ASSERT_TRUE(eventually([&] { return !named_like(host("backup"), ".mivo-").empty(); }, 10000)) << dump();
    const int pid = mivo_pid();
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    EXPECT_EQ(session_->wait_exit(20000), 128 + sig);
    EXPECT_TRUE(named_like(host("backup"), ".mivo-").empty());
    EXPECT_FALSE(exists("backup/big.dat"));
    EXPECT_EQ(slurp(host("backup/old.txt")), "old\n");
  }
}

TEST_F(ScratchE2E, StopInTheMiddleOfAnAddLeavesNoArchiverAndAWholeArchive) {
  {
    // 100 MB that do not compress to nothing, so arc is still at work.
    std::ofstream big(host("work/big.dat"), std::ios::binary);
    std::string block(1 << 20, '\0');
    uint32_t x = 12345;
    for (int mb = 0; mb < 100; ++mb) {
      for (char& c : block) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>('a' + (x >> 16) % 26);
      }
      big << block;
    }
  }
  // The tools' work folders go below the root too, where they are looked for.
  fs::create_directories(host("tmp"));
  start("work", "'*.*'", {"TMPDIR=" + host("tmp")});
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF FILES")) << dump();
  ASSERT_TRUE(shows_at(6, 18, "BIG.DAT")) << dump();
  session_->send_keys("a");
  ASSERT_TRUE(screen_shows("Enter the [d:\\path\\]filename.ARC")) << dump();
  session_->send_text("new.arc");
  session_->send_keys("Enter");
  ASSERT_TRUE(eventually([&] { return !programs_below("arc", root_).empty(); }, 10000)) << dump();
  const int pid = mivo_pid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(session_->wait_exit(120000), 128 + SIGTERM);
  // Nothing that MIVO started runs on after it, and nothing is left.
  EXPECT_TRUE(programs_below("arc", root_).empty());
  EXPECT_TRUE(programs_below("pkarc", root_).empty());
  EXPECT_TRUE(programs_below("mivo-cmd", root_).empty());
  EXPECT_TRUE(named_like(root_, ".mivo-").empty());
  // As it was (none), or whole: one member, and arc finds it sound.
  if (exists("work/new.arc")) {
    EXPECT_EQ(members_per_nomarch(host("work/new.arc")), std::set<std::string>{"BIG.DAT"});
    EXPECT_EQ(std::system(("cd " + quote(host("work")) + " && arc t new.arc >/dev/null 2>&1").c_str()), 0);
  }
  EXPECT_EQ(slurp(host("work/big.dat")).size(), 100u << 20);
}

TEST_F(ScratchE2E, StopWhileTheViewerRunsLeavesNoViewerAndNoWorkFolder) {
  ASSERT_TRUE(make_archive(host("work"), "data.arc", {{"ONE.TXT", "the first\n"}}));
  start("work", "data.arc", {"PAGER=less", "LESS="});
  ASSERT_TRUE(shows_at(6, 8, "ONE.TXT")) << dump();
  session_->send_keys("v");
  ASSERT_TRUE(session_->wait_for("the first")) << dump();
  ASSERT_FALSE(programs_below("less", root_).empty());
  kill(mivo_pid(), SIGTERM);
  EXPECT_EQ(session_->wait_exit(20000), 128 + SIGTERM);
  EXPECT_TRUE(programs_below("less", root_).empty());
  EXPECT_TRUE(work_folders_in(host("work")).empty());
}

}  // namespace
}  // namespace ops_e2e
