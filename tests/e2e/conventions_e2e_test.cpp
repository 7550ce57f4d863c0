// mivo as a Linux program, end to end: bad input is a message and mivo goes
// on, the options and exit statuses of a Linux program, a file named by what
// it holds, Alt-I, and member names in code page 437 extracted as UTF-8.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/mivo_e2e_support.h"
#include "e2e/tmux_session.h"

namespace fs = std::filesystem;

using namespace mivo_e2e;

namespace {

// A stored member (method 2) with its header and CRC, byte by byte.
std::string stored_member(const std::string& name, const std::string& data) {
  auto le = [](std::string* s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  std::string m = "\x1A\x02";
  std::string n = name;
  n.resize(13, '\0');
  m += n;
  le(&m, static_cast<uint32_t>(data.size()), 4);
  le(&m, (11u << 9) | (5u << 5) | 17u, 2);  // 17 May 1991
  le(&m, 12u << 11, 2);
  le(&m, crc, 2);
  le(&m, static_cast<uint32_t>(data.size()), 4);
  return m + data;
}

int second_now() {
  std::time_t t = std::time(nullptr);
  std::tm local;
  localtime_r(&t, &local);
  return local.tm_sec;
}

// How a run without a terminal ended: status and both outputs.
struct Ran {
  int status = -1;
  std::string out, err;
};

class ConventionsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.path;
    ASSERT_FALSE(root_.empty());
    arcs_ = root_ + "/arcs";
    fs::create_directories(arcs_);
    fs::create_directories(root_ + "/out");
    ASSERT_TRUE(make_archive(arcs_, "a.arc", {{"ONE.TXT", "one\n"}, {"TWO.TXT", "two two\n"}}));
    write_file(arcs_ + "/notes.arc", "these are notes, not an archive\n");
  }
  void TearDown() override {
    session_.reset();
    other_.reset();
  }

  std::unique_ptr<TmuxSession> open(const std::string& args) {
    const std::string command = quote(kMivo) + " " + args + " 2>" + quote(root_ + "/err.txt");
    return std::make_unique<TmuxSession>(command, arcs_, std::vector<std::string>{"MIVO_DRIVES=C=" + root_});
  }
  void start(const std::string& args = "") { session_ = open(args); }
  bool shows(const std::string& text) { return session_->wait_for(text); }
  std::string screen() { return session_->screen_text(); }
  bool running() { return session_->program_pid("mivo") > 0 && session_->wait_exit(0) == -1; }

  // mivo with the arguments, no terminal and no input; ends within 10 s.
  Ran run(const std::string& args) {
    const std::string out = root_ + "/run.out", err = root_ + "/run.err";
    const std::string command = "cd " + quote(arcs_) + " && MIVO_DRIVES=C=" + quote(root_) + " timeout 10 " +
                                quote(kMivo) + " " + args + " </dev/null >" + quote(out) + " 2>" + quote(err);
    int raw = std::system(command.c_str());
    Ran r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
  }

  TempFolder tmp_;
  std::string root_, arcs_;
  std::unique_ptr<TmuxSession> session_, other_;
};

// Enter on a .ARC that is text, a C answer with a typo, a delete of every
// file: each a message that names the file and the reason, and mivo goes on.
TEST_F(ConventionsE2E, BadInputIsAMessageAndMivoGoesOn) {
  start();
  ASSERT_TRUE(shows("QTY FILES: 2")) << screen();
  session_->send_keys("Down Enter");
  EXPECT_TRUE(shows("ARCHIVE C:\\ARCS\\NOTES.ARC CONTAINS NO FILES (not an archive)")) << screen();
  EXPECT_TRUE(shows("   Filename       Size       Date      Time")) << screen();
  EXPECT_TRUE(running());

  session_->send_keys("c");
  ASSERT_TRUE(shows("CHANGE DRIVE:\\PATH")) << screen();
  session_->send_text("\\nosuch");
  session_->send_keys("Enter");
  EXPECT_TRUE(shows("Sorry!  I can't find any files that match 'C:\\NOSUCH\\*.ARC' (no such folder)")) << screen();
  EXPECT_TRUE(shows("C:\\ARCS\\*.ARC")) << screen();
  EXPECT_TRUE(running());

  session_->send_keys("Home t Down t d");
  ASSERT_TRUE(shows("(Y/N)")) << screen();
  session_->send_keys("y");
  EXPECT_TRUE(shows("Sorry!  I can't find any files that match 'C:\\ARCS\\*.ARC' (no file matches)")) << screen();
  EXPECT_TRUE(shows("QTY FILES: 0")) << screen();
  EXPECT_FALSE(fs::exists(arcs_ + "/a.arc"));
  EXPECT_TRUE(running());
  expect_normal_end(*session_, "M-x");
}

// What ends mivo at start is a bad argument: the reason on standard error,
// status 1, and never a wait on a FIFO or a read of a device for ever.
TEST_F(ConventionsE2E, BadArgumentsEndWithTheReasonOnStandardError) {
  ASSERT_EQ(mkfifo((arcs_ + "/fifo.arc").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", arcs_ + "/zero.arc");
  const struct {
    const char* arg;
    const char* err;
  } cases[] = {
      {"fifo.arc", "---- MIVO 3.0 ----\n- UNABLE TO OPEN ARCHIVE C:\\ARCS\\FIFO.ARC - (not a regular file)\n"},
      {"'C:\\ARCS\\ZERO.ARC'",
       "---- MIVO 3.0 ----\n- UNABLE TO OPEN ARCHIVE C:\\ARCS\\ZERO.ARC - (not a regular file)\n"},
      // As a host path the link is followed, out of every drive.
      {"zero.arc", "mivo: zero.arc: not a path on any drive (see MIVO_DRIVES)\n"},
      {"notes.arc", "---- MIVO 3.0 ----\nARCHIVE C:\\ARCS\\NOTES.ARC CONTAINS NO FILES (not an archive)\n"},
      {"'C:\\NOSUCH.ARC'", "---- MIVO 3.0 ----\n- UNABLE TO OPEN ARCHIVE C:\\NOSUCH.ARC - (no such file or directory)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    Ran r = run(c.arg);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out.find("MIVO 3.0"), std::string::npos) << r.out;
  }
}

// A file the user may not read says so, at start and on Enter. Run as
// nobody, since root reads every file.
TEST_F(ConventionsE2E, AnUnreadableArchiveSaysPermissionDenied) {
  if (geteuid() != 0 || std::system("command -v setpriv >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(arcs_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  fs::copy_file(arcs_ + "/a.arc", arcs_ + "/locked.arc");
  fs::permissions(arcs_ + "/locked.arc", fs::perms::owner_read | fs::perms::owner_write);
  const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

  const std::string err = root_ + "/nobody.err";
  const std::string command = "cd " + quote(arcs_) + " && MIVO_DRIVES=C=" + quote(root_) + " timeout 10 " +
                              as_nobody + quote(kMivo) + " locked.arc </dev/null >/dev/null 2>" + quote(err);
  int raw = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
  EXPECT_EQ(slurp(err), "---- MIVO 3.0 ----\n- UNABLE TO OPEN ARCHIVE C:\\ARCS\\LOCKED.ARC - (permission denied)\n");

  session_ = std::make_unique<TmuxSession>(as_nobody + quote(kMivo), arcs_,
                                           std::vector<std::string>{"MIVO_DRIVES=C=" + root_});
  ASSERT_TRUE(shows("LOCKED.ARC")) << screen();
  session_->send_keys("Down Enter");
  EXPECT_TRUE(shows("- UNABLE TO OPEN ARCHIVE C:\\ARCS\\LOCKED.ARC - (permission denied)")) << screen();
  EXPECT_TRUE(shows("QTY FILES: 3")) << screen();
  expect_normal_end(*session_, "M-x");
}

// The options as getopt_long reads them.
TEST_F(ConventionsE2E, OptionsAsALinuxProgramReadsThem) {
  const struct {
    const char* args;
    int status;
    const char* out_begins;  // "" for nothing on standard output
    const char* err;
  } cases[] = {
      {"-h", 0, "Usage: mivo [OPTION] [--] [ARGUMENT]\n", ""},
      {"--help", 0, "Usage: mivo [OPTION] [--] [ARGUMENT]\n", ""},
      {"-V", 0, "mivo ", ""},
      {"--version", 0, "mivo ", ""},
      {"-x", 2, "", "mivo: unknown option '-x'; try 'mivo --help'\n"},
      {"--bogus", 2, "", "mivo: unknown option '--bogus'; try 'mivo --help'\n"},
      {"a.arc --bogus", 2, "", "mivo: unknown option '--bogus'; try 'mivo --help'\n"},
      {"--find", 2, "", "mivo: option '--find' needs a value; try 'mivo --help'\n"},
      {"--test", 2, "", "mivo: --test needs a file or folder to test\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    Ran r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, std::string(c.out_begins).size()), c.out_begins) << r.out;
    if (*c.out_begins == '\0') {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(r.err, c.err);
  }

  // "--" before a path that begins with '-'.
  fs::copy_file(arcs_ + "/a.arc", arcs_ + "/-odd.arc");
  start("-- -odd.arc");
  EXPECT_TRUE(shows("ARCHIVE: C:\\ARCS\\-ODD.ARC")) << screen();
  EXPECT_TRUE(shows("TWO.TXT")) << screen();
  expect_normal_end(*session_, "M-x");
}

// A normal end is status 0 in every second; the note comes only in seconds
// 51 to 55. Two runs, one ended outside those seconds and one inside.
TEST_F(ConventionsE2E, ANormalEndIsStatusZeroAtAnySecond) {
  start();
  other_ = open("");
  ASSERT_TRUE(shows("QTY FILES: 2")) << screen();
  ASSERT_TRUE(other_->wait_for("QTY FILES: 2"));
  ASSERT_TRUE(eventually([] { return second_now() < 49 || second_now() > 57; }, 12000));
  session_->send_keys("Escape");
  EXPECT_EQ(session_->wait_exit(8000), 0);
  EXPECT_TRUE(shows("Thanks for using MIVO!"));
  EXPECT_EQ(screen().find("Keep your archives safe!"), std::string::npos) << screen();

  ASSERT_TRUE(eventually([] { return second_now() == 52; }, 62000));
  other_->send_keys("M-x");
  EXPECT_EQ(other_->wait_exit(8000), 0);
  EXPECT_TRUE(other_->wait_for("Thanks for using MIVO!"));
  EXPECT_TRUE(other_->wait_for("Keep your archives safe!")) << other_->screen_text();
}

// An archive without its extension, named on the command line, opens as
// Enter opens it in the list.
TEST_F(ConventionsE2E, AFileNamedOnTheCommandLineOpensByWhatItHolds) {
  fs::copy_file(arcs_ + "/a.arc", arcs_ + "/arc-method3");
  start("arc-method3");
  EXPECT_TRUE(shows("ARCHIVE: C:\\ARCS\\ARC-ME~1")) << screen();
  EXPECT_TRUE(shows("ONE.TXT")) << screen();
  expect_normal_end(*session_, "Escape");
}

// Alt-I tells which host file an alias stands for, and a member's header.
TEST_F(ConventionsE2E, AltIShowsTheRealNames) {
  fs::copy_file(arcs_ + "/a.arc", arcs_ + "/Long Name Archive.arc");
  start();
  ASSERT_TRUE(shows("LONGNA~1.ARC")) << screen();
  session_->send_keys("Down");  // A.ARC, LONGNA~1.ARC, NOTES.ARC
  session_->send_keys("M-i");
  EXPECT_TRUE(shows("ENTRY DETAILS")) << screen();
  EXPECT_TRUE(shows("DOS name     C:\\ARCS\\LONGNA~1.ARC")) << screen();
  EXPECT_TRUE(shows("Host path    " + arcs_ + "/Long Name Archive.arc")) << screen();
  EXPECT_TRUE(shows("Size         " + std::to_string(fs::file_size(arcs_ + "/a.arc")) + " bytes")) << screen();
  session_->send_keys("Escape");
  EXPECT_TRUE(eventually([&] { return screen().find("ENTRY DETAILS") == std::string::npos; })) << screen();
  EXPECT_TRUE(running());

  session_->send_keys("Enter");
  ASSERT_TRUE(shows("ARCHIVE: C:\\ARCS\\LONGNA~1.ARC")) << screen();
  session_->send_keys("Down M-i");
  EXPECT_TRUE(shows("Stored name  TWO.TXT")) << screen();
  EXPECT_TRUE(shows("Place        member 2 of 2")) << screen();
  EXPECT_TRUE(shows("CRC-16")) << screen();
  session_->send_keys("Escape");
  EXPECT_TRUE(eventually([&] { return screen().find("ENTRY DETAILS") == std::string::npos; })) << screen();
  expect_normal_end(*session_, "M-x");
}

// A member stored as CAF\x82.TXT, as DOS wrote it, comes out as café.txt.
TEST_F(ConventionsE2E, ACodePageMemberNameComesOutInUtf8) {
  write_file(arcs_ + "/names.arc", stored_member("CAF\x82.TXT", "coffee\n") + std::string("\x1A\x00", 2));
  start("names.arc");
  ASSERT_TRUE(shows("CAF\xC3\xA9.TXT")) << screen();
  session_->send_keys("x");
  ASSERT_TRUE(shows("EXTRACT FILE")) << screen();
  session_->send_text("c:\\out");
  session_->send_keys("Enter");
  EXPECT_TRUE(eventually([&] { return fs::exists(root_ + "/out/caf\xC3\xA9.txt"); }, 8000)) << screen();
  EXPECT_EQ(slurp(root_ + "/out/caf\xC3\xA9.txt"), "coffee\n");
  EXPECT_TRUE(shows("ARCHIVE: C:\\ARCS\\NAMES.ARC")) << screen();
  expect_normal_end(*session_, "M-x");
}

}  // namespace
