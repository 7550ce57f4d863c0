// pkxarc through the real programs: an extraction is complete or absent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/time.h"
#include "tools/tools.h"
#include "tools/tools_test_support.h"

namespace fs = std::filesystem;

namespace {

using namespace tools_test;

class PkxarcTest : public ToolFixture {
 protected:
  // Its own group, so that a Ctrl-C can reach arc too; SIGXFSZ ends the writer.
  PkxarcTest()
      : ToolFixture({.name = "pkxarc-test", .own_group = true, .one_output = true, .ignore_xfsz = false}) {}
  void SetUp() override {
    if (find_on_path("arc").empty()) GTEST_SKIP() << "arc is needed";
    ToolFixture::SetUp();
  }
  void TearDown() override {
    if (mounted) umount(host_d().c_str());
    ToolFixture::TearDown();
  }

  void write(const std::string& rel, const std::string& bytes) const { put(host(rel), bytes); }

  // Flips a byte in the data of the archive's first member.
  void spoil_first_member(const std::string& rel) {
    std::string bytes = read_file(host(rel));
    ASSERT_GT(bytes.size(), 40u);
    const size_t data = member_positions(bytes).at(0) + kHeaderSize;
    bytes[data + 5] = static_cast<char>(bytes[data + 5] ^ 0x55);
    write(rel, bytes);
  }

  bool mounted = false;
};

// A member cut short by the file-size limit never stands under its name,
// not even in the work folder that MIVO then packs into another archive.
TEST_F(PkxarcTest, AFileSizeLimitLeavesNoFileAndNoWorkFolder) {
  write("work/big.bin", noise(300000));
  write("work/a.txt", "alpha\n");
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\BIG.BIN C:\\WORK\\A.TXT");
  make_archive("PKARC -oct A C:\\WORK\\OTHER.ARC C:\\WORK\\BIG.BIN");
  const std::string other = read_file(host("work/other.arc"));
  fs::create_directories(host("work/@"));
  file_size_limit = 64 * 1024;
  struct Case {
    const char* line;
    const char* dest;
  } cases[] = {
      {"PKXARC -X C:\\WORK\\DATA.ARC C:\\OUT BIG.BIN", "out"},
      {"PKXARC -E C:\\WORK\\DATA.ARC C:\\OUT", "out"},
      {"PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@ BIG.BIN", "work/@"},
      {"PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@", "work/@"},
  };
  for (const Case& c : cases) {
    Ran r = cmd(c.line);
    EXPECT_EQ(r.status, 128 + SIGXFSZ) << c.line << "\n" << r.err;
    EXPECT_NE(r.err.find("file-size limit"), std::string::npos) << c.line << "\n" << r.err;
    EXPECT_EQ(r.err.find(root), std::string::npos) << r.err;
    EXPECT_TRUE(names_in(host(c.dest)).empty()) << c.line;
  }
  file_size_limit = 0;
  EXPECT_EQ(read_file(host("work/other.arc")), other);
}

// pkxarc's own copy of the chosen members (two that only case tells apart)
// meets the limit too: it says so and leaves nothing.
TEST_F(PkxarcTest, AFileSizeLimitOnTheToolsOwnCopyIsSaidAsSuch) {
  write("work/big.bin", noise(300000));
  write("work/BIG.BIN", "other\n");
  write("work/a.txt", "alpha\n");
  // arc itself keeps both, as an archive made elsewhere may.
  Ran made = run({find_on_path("arc"), "a", "data.arc", "big.bin", "BIG.BIN", "a.txt"});
  ASSERT_EQ(made.status, 0) << made.err;
  file_size_limit = 64 * 1024;
  Ran r = cmd("PKXARC -X C:\\WORK\\DATA.ARC C:\\OUT BIG.BIN");
  EXPECT_EQ(r.status, 128 + SIGXFSZ) << r.err;
  EXPECT_NE(r.err.find("cannot write into C:\\OUT: the file-size limit was reached"), std::string::npos) << r.err;
  EXPECT_TRUE(names_in(host("out")).empty());
}

// Stopped while arc writes: arc is let finish, yet its complete file is
// not placed, and the tool ends with 128 + the signal.
TEST_F(PkxarcTest, AnInterruptedExtractionLeavesNothing) {
  write("work/big.bin", noise(200000));
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\BIG.BIN");
  // An arc that waits, once its work is done, until the test lets it end;
  // Ctrl-C ends it as it ends the real one.
  fake_program("arc", find_on_path("arc") + " \"$@\" || exit $?\n" + "while [ ! -e '" + root +
                          "/go' ]; do sleep 0.01; done\n");
  struct Case {
    int sig;
    bool group;  // Ctrl-C reaches the whole group, SIGTERM comes to the tool alone
    const char* line;
    const char* dest;
  } cases[] = {
      {SIGTERM, false, "PKXARC -X C:\\WORK\\DATA.ARC C:\\OUT BIG.BIN", "out"},
      {SIGINT, true, "PKXARC -E C:\\WORK\\DATA.ARC C:\\OUT", "out"},
      {SIGTERM, false, "PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK BIG.BIN", "work"},
  };
  for (const Case& c : cases) {
    fs::remove(root + "/go");
    const std::vector<std::string> before = names_in(host(c.dest));
    pid_t pid = start_cmd(c.line);
    // The member arc wrote, inside the tool's work folder.
    bool written = false;
    for (int i = 0; i < 3000 && !written; ++i) {
      for (const auto& e : fs::directory_iterator(host(c.dest))) {
        if (e.path().filename().string().starts_with(".mivo-pkxarc-") && fs::exists(e.path() / "BIG.BIN") &&
            fs::file_size(e.path() / "BIG.BIN") == 200000) {
          written = true;
        }
      }
      if (!written) usleep(1000);
    }
    ASSERT_TRUE(written) << c.line;
    kill(c.group ? -pid : pid, c.sig);
    std::ofstream(root + "/go") << "";
    Ran r = finish(pid);
    EXPECT_EQ(r.status, 128 + c.sig) << c.line << "\n" << r.err;
    EXPECT_EQ(names_in(host(c.dest)), before) << c.line;
  }
}

// A member whose data does not give its CRC is never placed: -X and -E say
// so, and -R leaves it out of what goes on into another archive.
TEST_F(PkxarcTest, AMemberThatFailsItsCrcIsNotExtracted) {
  write("work/bad.bin", noise(3000));
  write("work/good.txt", "good\n");
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\BAD.BIN C:\\WORK\\GOOD.TXT");
  spoil_first_member("work/data.arc");
  fs::create_directories(host("work/@"));
  struct Case {
    const char* line;
    const char* dest;
    const char* said;
    bool good_too;
  } cases[] = {
      {"PKXARC -X C:\\WORK\\DATA.ARC C:\\OUT BAD.BIN", "out", "C:\\OUT\\BAD.BIN failed its CRC check", false},
      {"PKXARC -E C:\\WORK\\DATA.ARC C:\\OUT", "out", "C:\\OUT\\BAD.BIN failed its CRC check", true},
      {"PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@ BAD.BIN GOOD.TXT", "work/@",
       "C:\\WORK\\@\\BAD.BIN failed its CRC check", true},
  };
  for (const Case& c : cases) {
    for (const auto& e : fs::directory_iterator(host(c.dest))) fs::remove(e.path());
    Ran r = cmd(c.line);
    EXPECT_NE(r.status, 0) << c.line;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.line << "\n" << r.err;
    EXPECT_EQ(names_in(host(c.dest)), c.good_too ? std::vector<std::string>{"good.txt"} : std::vector<std::string>{})
        << c.line;
    if (c.good_too) {
      EXPECT_EQ(read_file(host(c.dest) + "/good.txt"), "good\n");
    }
  }
}

// What lies around the members decides whether arc may read the archive
// itself: it fails for a header cut short after them and for a stub before
// them. Whatever the shape, the members come out whole, by name and all
// together.
TEST_F(PkxarcTest, MembersComeOutWholeWhateverLiesAroundThem) {
  write("work/a.txt", "alpha\n");
  write("work/b.txt", "beta\n");
  make_archive("PKARC -oct A C:\\WORK\\PLAIN.ARC C:\\WORK\\A.TXT C:\\WORK\\B.TXT");
  const std::string plain = read_file(host("work/plain.arc"));
  ASSERT_EQ(plain.substr(plain.size() - 2), std::string("\x1A\x00", 2));
  const std::string members = plain.substr(0, plain.size() - 2);
  const struct {
    const char* shape;
    std::string bytes;
  } cases[] = {
      {"a header cut short after the members", members + "\x1A\x02" + "CUT"},
      {"a stub before the members", std::string(300, 'M') + plain},
      {"a tail after the end marker", plain + "Downloaded from the board\r\n\x1A"},
      {"no end marker", members},
  };
  for (const auto& c : cases) {
    write("work/data.arc", c.bytes);
    for (const char* line : {"PKXARC -X C:\\WORK\\DATA.ARC C:\\OUT B.TXT", "PKXARC -E C:\\WORK\\DATA.ARC C:\\OUT"}) {
      for (const auto& e : fs::directory_iterator(host("out"))) fs::remove(e.path());
      Ran r = cmd(line);
      EXPECT_EQ(r.status, 0) << c.shape << ": " << line << "\n" << r.err;
      EXPECT_EQ(read_file(host("out/b.txt")), "beta\n") << c.shape << ": " << line;
    }
    EXPECT_EQ(read_file(host("out/a.txt")), "alpha\n") << c.shape;
    EXPECT_EQ(names_in(host("out")), (std::vector<std::string>{"a.txt", "b.txt"})) << c.shape;
  }
}

// A member without a name between two others: both others come out, and
// the one without a name is said by its place; the delete takes it by
// that place (":2"), as MIVO names it.
TEST_F(PkxarcTest, AMemberWithoutANameHidesNoneAfterIt) {
  write("work/a.txt", "alpha\n");
  write("work/b.txt", "beta\n");
  write("work/c.txt", "gamma\n");
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\A.TXT C:\\WORK\\B.TXT C:\\WORK\\C.TXT");
  std::string bytes = read_file(host("work/data.arc"));
  const size_t second = member_positions(bytes).at(1);
  bytes.replace(second + 2, 13, std::string(13, '\0'));
  write("work/data.arc", bytes);

  Ran r = cmd("PKXARC -E C:\\WORK\\DATA.ARC C:\\OUT");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("member 2 of C:\\WORK\\DATA.ARC has no name and was not extracted"), std::string::npos) << r.err;
  EXPECT_EQ(names_in(host("out")), (std::vector<std::string>{"a.txt", "c.txt"}));

  r = cmd("PKARC -D C:\\WORK\\DATA.ARC :2");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(member_positions(read_file(host("work/data.arc"))).size(), 2u);
  for (const auto& e : fs::directory_iterator(host("out"))) fs::remove(e.path());
  r = cmd("PKXARC -E C:\\WORK\\DATA.ARC C:\\OUT");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names_in(host("out")), (std::vector<std::string>{"a.txt", "c.txt"}));
}

// -R replaces the file that a link points to: the link stays a link.
TEST_F(PkxarcTest, ReplacingThroughALinkKeepsTheLink) {
  write("work/readme.txt", "new\n");
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\README.TXT");
  write("out/real.txt", "old\n");
  fs::create_symlink("real.txt", host("out/readme.txt"));
  Ran r = cmd("PKXARC -R C:\\WORK\\DATA.ARC C:\\OUT README.TXT");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(host("out/readme.txt")));
  EXPECT_EQ(read_file(host("out/real.txt")), "new\n");
  EXPECT_EQ(names_in(host("out")), (std::vector<std::string>{"readme.txt", "real.txt"}));
}

// A full disk is said as one, with the status MIVO turns into "the disk is
// full", and leaves the small disk as it was.
TEST_F(PkxarcTest, AFullDiskIsSaidAsOne) {
  if (mount("mivo-test", host_d().c_str(), "tmpfs", 0, "size=128k") != 0) {
    GTEST_SKIP() << "no small file system can be mounted here";
  }
  mounted = true;
  write("work/big.bin", noise(400000));
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\BIG.BIN");
  Ran r = cmd("PKXARC -E C:\\WORK\\DATA.ARC D:\\");
  EXPECT_EQ(r.status, ENOSPC) << r.err;
  EXPECT_NE(r.err.find("the disk is full"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(root), std::string::npos) << r.err;
  EXPECT_TRUE(names_in(host_d()).empty());

  // -R through a link onto the full disk: the file there stays as it was.
  const std::string old_bytes(100000, 'o');
  std::ofstream(host_d() + "/keep.bin", std::ios::binary) << old_bytes;
  fs::create_symlink(host_d() + "/keep.bin", host("out/keep.bin"));
  write("work/keep.bin", noise(60000));
  make_archive("PKARC -oct A C:\\WORK\\KEEP.ARC C:\\WORK\\KEEP.BIN");
  r = cmd("PKXARC -R C:\\WORK\\KEEP.ARC C:\\OUT KEEP.BIN");
  EXPECT_EQ(r.status, ENOSPC) << r.err;
  EXPECT_NE(r.err.find("cannot write C:\\OUT\\KEEP.BIN: the disk is full"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(host_d() + "/keep.bin"), old_bytes);
  EXPECT_EQ(names_in(host_d()), std::vector<std::string>{"keep.bin"});
  EXPECT_EQ(names_in(host("out")), std::vector<std::string>{"keep.bin"});
}


// A stored member (method 2) with its header, written byte by byte.
std::string stored_member(const std::string& name, const std::string& data) {
  auto le = [](std::string* s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string m = "\x1A\x02";
  std::string n = name;
  n.resize(13, '\0');
  m += n;
  le(&m, static_cast<uint32_t>(data.size()), 4);
  le(&m, dos_pack_date(1991, 5, 17), 2);
  le(&m, dos_pack_time(12, 0, 0), 2);
  le(&m, arc_crc16(0, reinterpret_cast<const uint8_t*>(data.data()), data.size()), 2);
  le(&m, static_cast<uint32_t>(data.size()), 4);
  return m + data;
}

// A name that DOS wrote in code page 437 becomes the same letters in the
// host's UTF-8, by every way out of an archive.
TEST_F(PkxarcTest, CodePageNamesComeOutInUtf8) {
  write("work/names.arc", stored_member("CAF\x82.TXT", "coffee\n") + stored_member("NA\xA5O.TXT", "year\n") +
                              std::string("\x1A\x00", 2));
  for (const char* line : {"PKXARC -E C:\\WORK\\NAMES.ARC C:\\OUT", "PKXARC -X C:\\WORK\\NAMES.ARC C:\\OUT CAF\x82.TXT"}) {
    for (const auto& e : fs::directory_iterator(host("out"))) fs::remove(e.path());
    Ran r = cmd(line);
    EXPECT_EQ(r.status, 0) << line << "\n" << r.err;
    EXPECT_EQ(read_file(host("out/caf\xC3\xA9.txt")), "coffee\n") << line;
  }
  EXPECT_EQ(names_in(host("out")), std::vector<std::string>{"caf\xC3\xA9.txt"});
  for (const auto& e : fs::directory_iterator(host("out"))) fs::remove(e.path());
  EXPECT_EQ(cmd("PKXARC -E C:\\WORK\\NAMES.ARC C:\\OUT").status, 0);
  EXPECT_EQ(names_in(host("out")), (std::vector<std::string>{"caf\xC3\xA9.txt", "na\xC3\xB1o.txt"}));
}

}  // namespace
