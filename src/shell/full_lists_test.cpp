// Folders and archives as users have them: tens of thousands of files,
// thousands of members, CP/M archives named .ARK, and huge files that are
// no archive.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/window.h"
#include "shell/shell_test_support.h"
#include "support/corpus.h"

namespace {

class FullLists : public ShellTest {
 protected:
  void TearDown() override {
    unsetenv("COMSPEC");
    ShellTest::TearDown();
  }

  static std::string numbered(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d", i);
    return name;
  }

  // n empty files f00000 ... in a folder of drive C:.
  void make_files(const std::string& dir, int n) {
    make_dir(host_c(dir));
    for (int i = 0; i < n; ++i) {
      std::string path = host_c(dir + "/" + numbered(i));
      std::ofstream{path};
    }
  }

  void select(const std::string& name) {
    key('S');
    keys(name.c_str());
    key(13);
  }
};

TEST_F(FullLists, AFolderOf30000FilesIsListedToItsLastFile) {
  make_files("big", 30000);
  ext(kScanEnd);
  start({"\\BIG\\*.*"});
  EXPECT_EQ(ListView.count, 30000);
  EXPECT_EQ(text(2, 58, 16), "QTY FILES: 30000");
  EXPECT_EQ(ListView.selected, 29999);
  EXPECT_EQ(ListView.top, 29999 - 17);
  // The last page: F29982 on the first row, the bar on F29999.
  EXPECT_EQ(text(6, 18, 6), "F29982");
  EXPECT_EQ(text(23, 18, 6), "F29999");
  EXPECT_EQ(attr(23, 18), 0x4B);
  // Down from the last entry stays there.
  ext(kScanDown);
  step(FileTags);
  EXPECT_EQ(ListView.selected, 29999);
}

// Only the first page is looked at before the first frame: the page that
// End or PgDn brings shows each file's own size and date all the same.
TEST_F(FullLists, TheFirstKeyShowsTheSizesAndDatesOfThePageItMovesTo) {
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int n = 3000;
  make_dir(host_c("big"));
  for (int i = 0; i < n; ++i) {
    std::string path = host_c("big/" + numbered(i));
    write_file(path, std::string(static_cast<size_t>(i), 'x'));
    struct tm t = {};
    t.tm_year = 95;
    t.tm_mon = i % 12;
    t.tm_mday = i % 28 + 1;
    t.tm_hour = i % 24;
    t.tm_min = i % 60;
    t.tm_isdst = -1;
    struct timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  auto expect_page = [&](int top) {
    for (int row = 0; row < 18; ++row) {
      int i = top + row;
      char want[48];
      std::snprintf(want, sizeof want, "%-12s    %7d   %2d %s 95   %2d:%02d", numbered(i).c_str(), i, i % 28 + 1,
                    months[i % 12], i % 24, i % 60);
      EXPECT_EQ(text(6 + row, 18, 43), want) << "entry " << i;
    }
  };
  ext(kScanEnd);
  start({"\\BIG\\*.*"});
  EXPECT_EQ(text(2, 58, 15), "QTY FILES: 3000");
  expect_page(n - 18);
  ext(kScanHome);
  ext(kScanPgDn);
  step(FileTags);
  ASSERT_GE(ListView.top, 17);  // past the first page, which the scan looked at
  expect_page(ListView.top);
}

TEST_F(FullLists, SelectByNameAndATaggedDeleteReachPastThe300th) {
  make_files("big", 30000);
  select("F12345");
  start({"\\BIG\\*.*"});
  EXPECT_EQ(ListView.selected, 12345);
  EXPECT_EQ(text(23, 18, 6), "F12345");

  // Tag entries 299 to 302 and delete them.
  select("F00299");
  for (int i = 0; i < 4; ++i) {
    key('T');
    ext(kScanDown);
  }
  step(FileTags);
  EXPECT_EQ(ShellState.tagged_count, 4);
  key('D');
  key('Y');
  step(FileTags);
  for (int i = 0; i < 30000; ++i) {
    bool gone = i >= 299 && i <= 302;
    ASSERT_EQ(std::filesystem::exists(host_c("big/" + numbered(i))), !gone) << i;
  }
  EXPECT_EQ(ListView.count, 29996);
  EXPECT_EQ(ShellState.tagged_count, 0);
}

TEST_F(FullLists, AnArchiveOf5000MembersShowsTheirTotalsAndItsLastMember) {
  std::vector<std::pair<std::string, std::string>> members;
  for (int i = 0; i < 5000; ++i) members.push_back({numbered(i) + ".TXT", std::string(static_cast<size_t>(i % 7), 'x')});
  // 0 + 1 + ... + 6 over every 7 members: 714 runs of 21 and 0+1 left.
  write_file(host_c("many.arc"), stored_arc(members));
  ext(kScanEnd);
  start({"\\MANY.ARC"});
  EXPECT_EQ(ListView.count, 5000);
  EXPECT_EQ(text(1, 58, 15), "QTY FILES: 5000");
  EXPECT_EQ(text(2, 23, 9), "14995    ");
  EXPECT_EQ(text(2, 43, 9), "14995    ");
  EXPECT_EQ(ListView.selected, 4999);
  EXPECT_EQ(text(23, 8, 10), "F04999.TXT");
}

TEST_F(FullLists, EnterOnACpmArchiveOpensItWhateverItsExtension) {
  const std::string ark = std::string(MIVO_CORPUS_DIR) + "/real/ALPHABET.ARK";
  MIVO_NEED_CORPUS(std::filesystem::exists(ark), "the ARC corpus is not there: " + ark);
  make_dir(host_c("cpm"));
  // Read in place, through a link.
  ASSERT_EQ(symlink(ark.c_str(), host_c("cpm/alphabet.ark").c_str()), 0);
  write_file(host_c("cpm/notes.txt"), "not an archive\r\n\x1a\x1a");
  const std::string log = recording_comspec();
  key(13);
  start({"\\CPM\\*.*"});
  EXPECT_STREQ(SourceSpec.c_str(), "C:\\CPM\\ALPHABET.ARK");
  EXPECT_TRUE(innermost_mode_is(ShellMode::Archive));
  EXPECT_EQ(ListView.count, 4);
  EXPECT_EQ(text(1, 58, 15), "QTY FILES: 4   ");
  EXPECT_EQ(text(1, 1, 28), "ARCHIVE: C:\\CPM\\ALPHABET.ARK");

  // A text file that CP/M padded with ^Z goes to the pager.
  reset_globals();
  video_reset();
  wn_reset();
  keyboard_script_begin();
  ext(kScanDown);
  key(13);
  start({"\\CPM\\*.*"});
  EXPECT_FALSE(innermost_mode_is(ShellMode::Archive));
  std::ifstream in(log);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "LIST C:\\CPM\\NOTES.TXT");
}

TEST_F(FullLists, AHugeFileThatIsNoArchiveGoesToThePager) {
  make_dir(host_c("huge"));
  write_file(host_c("huge/big.dat"), "");
  std::filesystem::resize_file(host_c("huge/big.dat"), std::uintmax_t{5} << 30);
  const std::string log = recording_comspec();
  key(13);
  start({"\\HUGE\\*.*"});
  std::ifstream in(log);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "LIST C:\\HUGE\\BIG.DAT");
  EXPECT_TRUE(innermost_mode_is(ShellMode::FileList));
  EXPECT_EQ(text(6, 18, 23), "BIG.DAT           5120M");
}

// D, Alt-C and Alt-M over 30,000 tagged files of a folder of 30,003: each
// acts on exactly the tagged files, and the three left untagged (the first,
// one in the middle and the last) stay where they were.
TEST_F(FullLists, ATaggedBatchOf30000FilesActsOnExactlyThoseFiles) {
  struct Case {
    const char* what;
    int scan;        // 0: D
    const char* keys;
    bool source_stays, copied;
  };
  const Case cases[] = {
      {"delete", 0, "Y", false, false},
      {"copy", kScanAltC, "\\OUT\r", true, true},
      {"move", kScanAltM, "\\OUT\r", false, true},
  };
  constexpr int kFiles = 30003;
  auto untagged = [](int i) { return i == 0 || i == 15000 || i == kFiles - 1; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(host_c("big"));
    std::filesystem::remove_all(host_c("out"));
    make_files("big", kFiles);
    make_dir(host_c("out"));
    reset_globals();
    video_reset();
    wn_reset();
    keyboard_script_begin();
    start({"\\BIG\\*.*"});
    ASSERT_EQ(ListView.count, kFiles);
    for (int i = 0; i < kFiles; ++i)
      if (!untagged(i)) FileTags.flags[i] = 1;
    ShellState.tagged_count = kFiles - 3;
    if (c.scan == 0) {
      key('D');
    } else {
      ext(c.scan);
    }
    keys(c.keys);
    step(FileTags);
    for (int i = 0; i < kFiles; ++i) {
      bool tagged = !untagged(i);
      ASSERT_EQ(std::filesystem::exists(host_c("big/" + numbered(i))), !tagged || c.source_stays) << i;
      ASSERT_EQ(std::filesystem::exists(host_c("out/" + numbered(i))), tagged && c.copied) << i;
    }
    EXPECT_EQ(ListView.count, c.source_stays ? kFiles : 3);
    EXPECT_EQ(ShellState.tagged_count, 0);
  }
}

}  // namespace
