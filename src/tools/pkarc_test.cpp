// pkarc on the archives that old collections hold: stubs, tails, members of
// later methods, names left empty, members cut short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "dos/exec.h"
#include "support/corpus.h"
#include "tools/tools.h"
#include "tools/tools_test_support.h"

namespace fs = std::filesystem;

namespace {

using namespace tools_test;

// A member as a test compares it: name, unpacked size, CRC.
struct Kept {
  std::string name;
  uint32_t size;
  uint16_t crc;
  bool operator==(const Kept&) const = default;
};

// pkarc in C:\WORK; a fake arc in bin/ goes first on PATH.
class PkarcTest : public ToolFixture {
 protected:
  PkarcTest() : ToolFixture({.name = "pkarc"}) {}
  void SetUp() override {
    if (find_on_path("arc").empty()) GTEST_SKIP() << "arc is needed";
    ToolFixture::SetUp();
  }

  std::vector<std::string> pkarc_argv(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {tool("pkarc")};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  Ran pkarc(const std::vector<std::string>& args) { return run(pkarc_argv(args)); }

  // Five text members of different lengths, made by arc itself.
  std::string five_members() {
    for (int i = 1; i <= 5; ++i) {
      std::string text;
      for (int k = 0; k < 40 * i; ++k) text += "member " + std::to_string(i) + " line " + std::to_string(k) + "\n";
      put(host("work/m" + std::to_string(i) + ".txt"), text);
    }
    Ran r = pkarc({"-oct", "A", "C:\\WORK\\BASE.ARC", "C:\\WORK\\M*.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    return read_file(host("work/base.arc"));
  }

  // The members of an archive as the walk reads them.
  std::vector<Kept> members_of(const std::string& dos) {
    std::vector<StoredMember> members;
    EXPECT_TRUE(read_members(dos.c_str(), &members)) << dos;
    std::vector<Kept> kept;
    for (const StoredMember& m : members) kept.push_back({m.name, m.unpacked_size, m.crc});
    return kept;
  }
};

const char* const kArchive = "C:\\WORK\\ODD.ARC";

// The odd archives: each is the base archive of five members, changed.
struct Odd {
  const char* what;
  std::function<std::string(std::string)> make;
  bool arc_adds_safely;  // arc adds to it and loses nothing but a tail (kept by pkarc)
};
std::vector<Odd> odd_archives() {
  auto at = [](const std::string& a, int member) { return member_positions(a)[static_cast<size_t>(member - 1)]; };
  return {
      {"a member of method 10 in the middle",
       [at](std::string a) {
         a[at(a, 3) + 1] = 10;
         return a;
       },
       false},
      {"an empty-named member in the middle",
       [at](std::string a) {
         std::fill_n(a.begin() + static_cast<long>(at(a, 3)) + 2, 13, '\0');
         return a;
       },
       true},
      {"a 2,000-byte stub", [](std::string a) { return std::string(1000, 'M') + std::string(1000, '\x1B') + a; }, false},
      {"a text tail after the end marker", [](std::string a) { return a + "Downloaded from the board\r\n\x1A\x1A"; }, true},
      {"a last member cut short", [](std::string a) { return a.substr(0, a.size() - 2 - 40); }, false},
  };
}

// What pkarc or arc wrote beside an archive and left: work folders,
// temporary files and archives.
std::vector<std::string> leftovers(const std::string& folder) {
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    const bool ours = name == "odd.arc" || name == "base.arc";
    if (name.starts_with(".mivo") || (name.ends_with(".arc") && !ours)) {
      left.push_back(name);
    }
  }
  return left;
}

// Deleting the second member takes out exactly its bytes: the stub, the
// other members, the end marker and the tail, a member of a later method
// and what follows it, a member cut short, all stay as they were.
TEST_F(PkarcTest, DeleteTakesOutOnlyTheMemberItWasAskedFor) {
  const std::string base = five_members();
  for (const Odd& odd : odd_archives()) {
    const std::string before = odd.make(base);
    put(host("work/odd.arc"), before);
    std::vector<size_t> at = member_positions(before);
    ASSERT_GE(at.size(), 3u) << odd.what;
    Ran r = pkarc({"-D", kArchive, "M2.TXT"});
    EXPECT_EQ(r.status, 0) << odd.what << ": " << r.err;
    std::string expected = before;
    expected.erase(at[1], at[2] - at[1]);
    EXPECT_TRUE(read_file(host("work/odd.arc")) == expected) << odd.what;
    EXPECT_EQ(leftovers(host("work")), std::vector<std::string>{}) << odd.what;
  }
}

// A member that the walk never reached cannot be chosen, and an archive
// whose headers cannot be trusted is not cut at all.
TEST_F(PkarcTest, DeleteChangesNothingItCannotReadSafely) {
  const std::string base = five_members();
  std::vector<size_t> at = member_positions(base);
  std::string method10 = base, bad_marker = base, cut_header = base.substr(0, base.size() - 2) + "\x1A\x08REST";
  method10[at[2] + 1] = 10;
  bad_marker[at[3]] = 'X';
  struct Case {
    const char* what;
    std::string archive;
    const char* name;
    const char* said;
  } cases[] = {
      {"a member after one of method 10", method10, "M4.TXT", "M4.TXT not found in C:\\WORK\\ODD.ARC"},
      {"a header without its marker", bad_marker, "M2.TXT", "C:\\WORK\\ODD.ARC is left as it is: it is damaged"},
      {"a header cut short", cut_header, "M2.TXT", "C:\\WORK\\ODD.ARC is left as it is: it is damaged"},
  };
  for (const Case& c : cases) {
    put(host("work/odd.arc"), c.archive);
    Ran r = pkarc({"-D", kArchive, c.name});
    EXPECT_NE(r.status, 0) << c.what;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << ": " << r.err;
    EXPECT_TRUE(read_file(host("work/odd.arc")) == c.archive) << c.what;
    EXPECT_EQ(leftovers(host("work")), std::vector<std::string>{}) << c.what;
  }
}

TEST_F(PkarcTest, ADeleteThatOutgrowsTheFileSizeLimitSaysSoAndChangesNothing) {
  const std::string noise = tools_test::noise(100000);
  put(host("work/a.bin"), noise);
  put(host("work/b.bin"), noise + "b");
  ASSERT_EQ(pkarc({"-oct", "A", kArchive, "C:\\WORK\\A.BIN", "C:\\WORK\\B.BIN"}).status, 0);
  const std::string before = read_file(host("work/odd.arc"));
  file_size_limit = 64 * 1024;
  Ran r = pkarc({"-D", kArchive, "A.BIN"});
  EXPECT_EQ(r.status, 153);
  EXPECT_NE(r.err.find("cannot write archive C:\\WORK\\ODD.ARC: the file-size limit was reached"), std::string::npos)
      << r.err;
  EXPECT_TRUE(read_file(host("work/odd.arc")) == before);
  EXPECT_EQ(leftovers(host("work")), std::vector<std::string>{});
}

// A full disk, on a small memory file system where the test may mount one.
TEST_F(PkarcTest, AFullDiskIsSaidAsSuchAndChangesNothing) {
  const std::string full = host("full");
  fs::create_directories(full);
  if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=512k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{full};
  const std::string noise = tools_test::noise(150000, 88172645u);
  put(full + "/b.bin", noise);
  put(full + "/c.bin", noise.substr(0, 10000));
  ASSERT_EQ(pkarc({"-oct", "M", "C:\\FULL\\D.ARC", "C:\\FULL\\B.BIN", "C:\\FULL\\C.BIN"}).status, 0);
  put(full + "/fill", std::string(300000, 'f'));
  put(host("work/new.bin"), noise);
  const std::string before = read_file(full + "/d.arc");
  for (std::vector<std::string> args : {std::vector<std::string>{"-D", "C:\\FULL\\D.ARC", "C.BIN"},
                                        std::vector<std::string>{"-oct", "A", "C:\\FULL\\D.ARC", "C:\\WORK\\NEW.BIN"}}) {
    Ran r = pkarc(args);
    EXPECT_EQ(r.status, 28) << args[0];
    EXPECT_NE(r.err.find("cannot write archive C:\\FULL\\D.ARC: the disk is full; it is unchanged"), std::string::npos)
        << r.err;
    EXPECT_TRUE(read_file(full + "/d.arc") == before) << args[0];
    EXPECT_EQ(std::distance(fs::directory_iterator(full), fs::directory_iterator()), 2) << args[0];
  }
}

// arc adds inside a member cut short, refuses a stub and a later method
// itself: pkarc says why, in the archive's DOS name, and changes nothing.
TEST_F(PkarcTest, AddsIntoArchivesThatArcWouldHarmAreRefused) {
  const std::string base = five_members();
  std::vector<size_t> at = member_positions(base);
  std::string bad_marker = base;
  bad_marker[at[4]] = 0;
  std::vector<Odd> cases;
  for (const Odd& odd : odd_archives()) {
    if (!odd.arc_adds_safely) cases.push_back(odd);
  }
  cases.push_back({"a header without its marker", [&](const std::string&) { return bad_marker; }, false});
  put(host("work/new.txt"), "new text\n");
  for (const Odd& odd : cases) {
    const std::string before = odd.make(base);
    put(host("work/odd.arc"), before);
    for (const char* letter : {"A", "M", "U", "F"}) {
      Ran r = pkarc({"-oct", letter, kArchive, "C:\\WORK\\NEW.TXT"});
      EXPECT_NE(r.status, 0) << odd.what << " " << letter;
      EXPECT_NE(r.err.find("archive C:\\WORK\\ODD.ARC is left as it is"), std::string::npos) << odd.what << ": " << r.err;
      EXPECT_EQ(r.err.find(root), std::string::npos) << r.err;
      EXPECT_TRUE(read_file(host("work/odd.arc")) == before) << odd.what << " " << letter;
      EXPECT_TRUE(fs::exists(host("work/new.txt"))) << odd.what << " " << letter;
    }
    EXPECT_EQ(leftovers(host("work")), std::vector<std::string>{}) << odd.what;
  }
}

TEST_F(PkarcTest, AnAddKeepsTheBytesAfterTheEndMarker) {
  const std::string tail = "Downloaded from the board\r\n\x1A\x1A";
  put(host("work/odd.arc"), five_members() + tail);
  put(host("work/new.txt"), "new text\n");
  Ran r = pkarc({"-oct", "M", kArchive, "C:\\WORK\\NEW.TXT"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string after = read_file(host("work/odd.arc"));
  EXPECT_TRUE(after.ends_with(std::string("\x1A\x00", 2) + tail));
  std::vector<Kept> members = members_of(kArchive);
  ASSERT_EQ(members.size(), 6u);
  EXPECT_EQ(members[5].name, "NEW.TXT");
  EXPECT_EQ(members[5].size, 9u);
  EXPECT_FALSE(fs::exists(host("work/new.txt")));
}

// arc leaves bytes of its own after its end marker when a member did not
// compress: they are no tail of the user's, so an update after an add says
// nothing of lost bytes, and only the tail that was there before the change
// is kept after the marker.
TEST_F(PkarcTest, ArcsOwnBytesAfterTheMarkerAreNoTail) {
  std::string noise;
  uint32_t x = 12345;
  for (int i = 0; i < 100000; ++i) {
    x = x * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(x >> 23));
  }
  put(host("work/noise.bin"), noise);
  put(host("work/note.txt"), "a note\n");
  for (const std::string& tail : {std::string(), std::string("Downloaded from the board\r\n\x1A")}) {
    SCOPED_TRACE(tail.size());
    fs::remove(host("work/odd.arc"));
    if (!tail.empty()) put(host("work/odd.arc"), five_members() + tail);
    for (const char* letter : {"A", "U", "F"}) {
      Ran r = pkarc({"-oct", letter, kArchive, "C:\\WORK\\NOISE.BIN", "C:\\WORK\\NOTE.TXT"});
      EXPECT_EQ(r.status, 0) << letter << ": " << r.err;
      EXPECT_EQ(r.err, "") << letter;
      const std::string after = read_file(host("work/odd.arc"));
      EXPECT_TRUE(after.ends_with(std::string("\x1A\x00", 2) + tail)) << letter;
      std::vector<Kept> members = members_of(kArchive);
      ASSERT_EQ(members.size(), tail.empty() ? 2u : 7u) << letter;
    }
  }
}

// The corpus holds an archive whose last member is cut short; arc would add
// a member into that member's span, where no reader finds it.
TEST_F(PkarcTest, AMoveIntoACutArchiveOfTheCorpusKeepsTheSource) {
  const std::string corpus = std::string(MIVO_CORPUS_DIR) + "/real/VDCPCX2.ARC";
  MIVO_NEED_CORPUS(fs::exists(corpus), "no corpus archive at " << corpus);
  fs::copy_file(corpus, host("work/odd.arc"));
  fs::permissions(host("work/odd.arc"), fs::perms::owner_write, fs::perm_options::add);
  const std::string before = read_file(host("work/odd.arc"));
  put(host("work/new.txt"), "new text\n");
  Ran r = pkarc({"-oct", "M", kArchive, "C:\\WORK\\NEW.TXT"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("C:\\WORK\\ODD.ARC is left as it is: it is damaged: member"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(host("work/new.txt")), "new text\n");
  EXPECT_TRUE(read_file(host("work/odd.arc")) == before);
}

// After arc, a moved source goes only when its member is in the archive,
// whole, with the source's size and CRC.
TEST_F(PkarcTest, AMoveKeepsASourceWhoseMemberIsNotWhole) {
  const std::string arc = find_on_path("arc");
  const std::string not_whole = "C:\\WORK\\ZZ.TXT is not whole in C:\\WORK\\ODD.ARC; it was left";
  struct Case {
    const char* what;
    std::string script;
    std::string said;
  } cases[] = {
      {"arc took the link but stored nothing", "for f in $3; do rm \"$f\"; done\n", not_whole},
      {"the archive lost its last bytes", arc + " \"$@\" && truncate -s -10 \"$2\"\n", not_whole},
      {"the source changed after arc read it",
       arc + " \"$@\" && printf Z | dd of='" + host("work/zz.txt") + "' conv=notrunc 2>/dev/null\n", not_whole},
      {"arc did nothing and said nothing", "exit 0\n", "C:\\WORK\\ZZ.TXT was not moved into C:\\WORK\\ODD.ARC"},
  };
  five_members();
  for (const Case& c : cases) {
    fs::copy_file(host("work/base.arc"), host("work/odd.arc"), fs::copy_options::overwrite_existing);
    put(host("work/zz.txt"), "the text to move\n");
    fake_program("arc", c.script);
    Ran r = pkarc({"-oct", "M", kArchive, "C:\\WORK\\ZZ.TXT"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << ": " << r.err;
    EXPECT_TRUE(fs::exists(host("work/zz.txt"))) << c.what;
  }
}

TEST_F(PkarcTest, ThreeThousandFilesGoInAsOneWildcardOfArcPutsThem) {
  fs::create_directories(host("work/many"));
  std::vector<std::string> args = {"-oct", "A", "C:\\WORK\\MANY.ARC"};
  for (int i = 1; i <= 3000; ++i) {
    std::string name = "F";  // built in steps: GCC 12 at -O3 flags "F" + a temporary falsely
    name += std::to_string(i);
    name += ".TXT";
    put(host("work/many/" + name), "file " + std::to_string(i * 7919) + "\n");
    args.push_back("C:\\WORK\\MANY\\" + name);
  }
  Ran r = pkarc(args);
  ASSERT_EQ(r.status, 0) << r.err;
  DosChild child;
  child.argv = {"arc", "a", host("work/wild.arc"), host("work/many") + "/*.TXT"};
  child.stdout_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_EQ(dos_run(child), 0);
  close(child.stdout_fd);
  std::vector<Kept> ours = members_of("C:\\WORK\\MANY.ARC"), arcs = members_of("C:\\WORK\\WILD.ARC");
  EXPECT_EQ(ours.size(), 3000u);
  EXPECT_TRUE(ours == arcs);
}

// A stop while arc runs lets arc finish; pkarc then tidies up and ends with
// 128 + the signal.
TEST_F(PkarcTest, AStopSignalLetsArcFinishAndLeavesNoWorkFolder) {
  five_members();
  fake_program("arc", "touch '" + root + "/started'\nsleep 0.3\n" + find_on_path("arc") + " \"$@\"\ntouch '" + root + "/finished'\n");
  for (int sig : {SIGINT, SIGQUIT, SIGTERM}) {
    fs::remove(root + "/started");
    fs::remove(root + "/finished");
    put(host("work/zz.txt"), "zz\n");
    pid_t pid = start(pkarc_argv({"-oct", "A", "C:\\WORK\\BASE.ARC", "C:\\WORK\\ZZ.TXT"}));
    for (int n = 0; n < 500 && !fs::exists(root + "/started"); ++n) usleep(10000);
    kill(pid, sig);
    Ran r = finish(pid);
    EXPECT_EQ(r.status, 128 + sig) << r.err;
    EXPECT_TRUE(fs::exists(root + "/finished")) << sig;
    EXPECT_EQ(leftovers(host("work")), std::vector<std::string>{}) << sig;
  }
}

}  // namespace
