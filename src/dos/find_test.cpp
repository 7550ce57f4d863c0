#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/attributes.h"
#include "dos/exec.h"
#include "dos/files.h"
#include "dos/find.h"
#include "dos/fixed_text.h"
#include "dos/pinned.h"
#include "dos/test_folder.h"
#include "dos/time.h"

namespace {

TEST(DosNameMatches, MatchesNameAndExtensionFieldsAsDos) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.ARC", "DOCS.ARC", true},     {"*.ARC", "DOCS.ARX", false},  {"*.ARC", "DOCS", false},
      {"*.*", "DOCS.ARC", true},       {"*.*", "README", true},       {"*", "README", true},
      {"*", "README.TXT", false},      {"README", "README", true},    {"README", "README.TXT", false},
      {"A?.*", "A", true},             {"A?.*", "AB.C", true},        {"A?.*", "ABC", false},
      {"A?.*", "B.C", false},          {"????????.???", "X.Y", true}, {"D*S.ARC", "DOCS.ARC", true},
      {"D*S.ARC", "DX.ARC", true},     {"*.A*", "X.ARC", true},       {"*.A*", "X.B", false},
      {"*.", "README", true},          {"*.", "README.TXT", false},   {"DOCS.ARC", "DOCS.ARC", true},
      {"LONGFILENAME", "LONGFILE", true},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_name_matches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

class FindTest : public DosFolderTest {
 protected:
  std::vector<std::string> names(const char* pattern, uint8_t attrib) {
    std::vector<std::string> found;
    DosFind f;
    DosFindResult r;
    for (bool ok = dos_find_first(pattern, attrib, &f, &r); ok; ok = dos_find_next(&f, &r)) found.push_back(r.name);
    return found;
  }
};

TEST_F(FindTest, AttributeZeroFindsOrdinaryFilesOnlyInHostByteOrder) {
  write(c("b.arc"));
  write(c("B.ARC"));  // upper-cases alike: the alias
  write(c("a.arc"));
  write(c("ro.arc"));
  read_only(c("ro.arc"));
  write(c(".hidden.arc"));
  std::filesystem::create_directories(c("dir.arc"));
  symlink("/nonexistent", c("link.arc").c_str());
  mkfifo(c("fifo.arc").c_str(), 0644);
  write(c("readme"));

  EXPECT_EQ(names("C:\\*.ARC", 0), (std::vector<std::string>{"B.ARC", "A.ARC", "B~1.ARC", "RO.ARC"}));
  EXPECT_EQ(names("C:\\*.*", 0), (std::vector<std::string>{"B.ARC", "A.ARC", "B~1.ARC", "README", "RO.ARC"}));
  EXPECT_EQ(names("C:\\*", 0), (std::vector<std::string>{"README"}));
  EXPECT_EQ(names("C:\\*.*", kAttrDirectory),
            (std::vector<std::string>{"B.ARC", "A.ARC", "B~1.ARC", "DIR.ARC", "README", "RO.ARC"}));
  EXPECT_EQ(names("C:\\*.ARC", kAttrHidden), (std::vector<std::string>{"HIDDEN~1.ARC", "B.ARC", "A.ARC", "B~1.ARC", "RO.ARC"}));
  EXPECT_EQ(names("C:\\*.ARC", kAttrSystem),
            (std::vector<std::string>{"B.ARC", "A.ARC", "B~1.ARC", "FIFO.ARC", "LINK.ARC", "RO.ARC"}));
  EXPECT_TRUE(names("C:\\*.ZIP", 0).empty());
  EXPECT_TRUE(names("C:\\NOSUCH\\*.*", 0).empty());
}

// The order is the names' bytes, also where names agree in their first
// eight bytes, end within them or hold bytes above 0x7F.
TEST_F(FindTest, HostByteOrderPastTheFirstEightBytes) {
  const std::vector<std::string> sorted = {"abc",        "abcdefg",   "abcdefga.z", "abcdefgh", "abcdefgh.b",
                                           "abcdefgh1", "abcdefgh~", "abcdefg~",   "b",        "\xc3\xa9t\xc3\xa9"};
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) write(c(*it));
  DosFind find;
  DosFindResult r;
  std::vector<std::string> hosts;
  for (bool have = dos_find_first("C:\\*.*", 0, &find, &r); have; have = dos_find_next(&find, &r)) hosts.push_back(r.host);
  EXPECT_EQ(hosts, sorted);
}

TEST_F(FindTest, ResultsCarryNameSizeTimeAndAttributes) {
  int64_t when = local_time(2024, 2, 29, 13, 45, 31);
  write(c("util/docs.arc"), "hello", when);
  write(c("util/ro.txt"), "", when);
  read_only(c("util/ro.txt"));
  std::filesystem::create_directories(c("util/sub"));
  map("util");
  DosFind f;
  DosFindResult r;
  ASSERT_TRUE(dos_find_first("DOCS.ARC", 0, &f, &r));  // relative to C:'s current directory
  EXPECT_STREQ(r.name, "DOCS.ARC");
  EXPECT_EQ(r.size, 5u);
  EXPECT_EQ(r.date, dos_pack_date(2024, 2, 29));
  EXPECT_EQ(r.time, dos_pack_time(13, 45, 30));
  EXPECT_EQ(r.attrib, 0);
  EXPECT_FALSE(dos_find_next(&f, &r));
  ASSERT_TRUE(dos_find_first("C:\\UTIL\\RO.TXT", 0, &f, &r));
  EXPECT_EQ(r.attrib, kAttrReadOnly);
  ASSERT_TRUE(dos_find_first("C:\\UTIL\\S*", kAttrDirectory, &f, &r));
  EXPECT_EQ(r.attrib, kAttrDirectory);
  EXPECT_FALSE(dos_find_first("C:\\UTIL\\S*", 0, &f, &r));
  EXPECT_FALSE(dos_find_first("C:\\", kAttrDirectory, &f, &r));
}

TEST_F(FindTest, EachStampIsItsOwnWhetherFilesShareASecondOrNot) {
  const char* saved = getenv("TZ");
  std::string old_tz = saved != nullptr ? saved : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  const int64_t t = 1700000000;  // 14 Nov 2023 22:13:20 UTC
  write(c("a.arc"), "x", t);
  write(c("b.arc"), "x", t);
  write(c("c.arc"), "x", t + 86400 + 3600);
  write(c("d.arc"), "x", t);
  struct Stamp {
    uint16_t date, time;
    bool operator==(const Stamp&) const = default;
  };
  auto stamps = [] {
    std::vector<Stamp> out;
    DosFind f;
    DosFindResult r;
    for (bool ok = dos_find_first("C:\\*.ARC", 0, &f, &r); ok; ok = dos_find_next(&f, &r)) out.push_back({r.date, r.time});
    return out;
  };
  const Stamp day{dos_pack_date(2023, 11, 14), dos_pack_time(22, 13, 20)};
  const Stamp next{dos_pack_date(2023, 11, 15), dos_pack_time(23, 13, 20)};
  EXPECT_EQ(stamps(), (std::vector<Stamp>{day, day, next, day}));
  // The host's zone changed between two searches: the second sees it.
  setenv("TZ", "EST5", 1);
  tzset();
  const Stamp est{dos_pack_date(2023, 11, 14), dos_pack_time(17, 13, 20)};
  const Stamp est_next{dos_pack_date(2023, 11, 15), dos_pack_time(18, 13, 20)};
  EXPECT_EQ(stamps(), (std::vector<Stamp>{est, est, est_next, est}));
  if (saved != nullptr) {
    setenv("TZ", old_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST_F(FindTest, LargeFilesKeepTheirWholeSize) {
  int fd = open(c("big.dat").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 0x100000005LL), 0);  // sparse
  close(fd);
  DosFind f;
  DosFindResult r;
  ASSERT_TRUE(dos_find_first("C:\\BIG.DAT", 0, &f, &r));
  EXPECT_EQ(r.size, 0x100000005ull);
}

// The search tells which host file each name is, and a pin made from that
// holds the file, whatever name the folder gives it later.
TEST_F(FindTest, RecordsTheHostFileBehindEachName) {
  write(c("long Name One.arc"));
  ASSERT_EQ(symlink("long Name One.arc", c("link.arc").c_str()), 0);
  DosFind f;
  DosFindResult r;
  ASSERT_TRUE(dos_find_first("C:\\*.ARC", 0, &f, &r));
  struct stat st;
  ASSERT_EQ(lstat(c("link.arc").c_str(), &st), 0);
  EXPECT_STREQ(r.name, "LINK.ARC");
  EXPECT_EQ(r.host, "link.arc");
  EXPECT_EQ(r.ino, static_cast<uint64_t>(st.st_ino));  // the link, not its target
  ASSERT_TRUE(dos_find_next(&f, &r));
  EXPECT_STREQ(r.name, "LONGNA~1.ARC");
  EXPECT_EQ(r.host, "long Name One.arc");
  DosPinned pin = dos_pin_found(f.folder, r.host, r.dev, r.ino);
  EXPECT_TRUE(dos_pinned_same(pin));
  write(c("long Name Another.arc"));  // first in byte order, but seen later: ~2
  dos_forget_folders();
  PathText now;
  ASSERT_TRUE(dos_pinned_current(pin, &now));
  EXPECT_STREQ(now.c_str(), "C:\\LONGNA~1.ARC");
  write(c("other.tmp"));  // another file under the same name
  ASSERT_EQ(rename(c("other.tmp").c_str(), c("long Name One.arc").c_str()), 0);
  EXPECT_FALSE(dos_pinned_same(pin));
}

// Matches between entries that are passed over, aliased and not: each
// keeps its own DOS name, and its host name is found where host_at says in
// the search's one buffer of names, whether the entry is looked at or not.
TEST_F(FindTest, MatchesKeepTheirNamesAndHostPlacesPastSkippedEntries) {
  for (const char* n : {"a long one.txt", "b.arc", "b long.arc", "c.txt", "c long.txt", "d.arc", "d long.arc", "d long2.arc"})
    write(c(n));
  std::filesystem::create_directories(c("b sub.arc"));
  const std::vector<std::pair<std::string, std::string>> want = {
      {"BLONG~1.ARC", "b long.arc"}, {"B.ARC", "b.arc"}, {"DLONG~1.ARC", "d long.arc"},
      {"DLONG2~1.ARC", "d long2.arc"}, {"D.ARC", "d.arc"}};
  for (bool look : {true, false}) {
    DosFind f;
    DosFindResult r;
    std::vector<std::pair<std::string, std::string>> got;
    for (bool ok = dos_find_first("C:\\*.ARC", 0, &f, &r); ok;
         ok = look ? dos_find_next(&f, &r) : dos_find_next_name(&f, &r)) {
      got.emplace_back(r.name, r.host);
      std::shared_ptr<const std::string> names = dos_find_host_names(f);
      ASSERT_TRUE(names != nullptr);
      ASSERT_LT(r.host_at, names->size());
      EXPECT_STREQ(names->c_str() + r.host_at, r.host.c_str());
    }
    EXPECT_EQ(got, want) << (look ? "find next" : "find next name");
    EXPECT_EQ(dos_find_count(f), want.size());
  }
}

TEST_F(FindTest, AttributesAndSameFile) {
  write(c("a.txt"));
  write(c("ro.txt"));
  read_only(c("ro.txt"));
  write(c(".dot"));
  std::filesystem::create_directories(c("sub"));
  symlink(c("a.txt").c_str(), c("alias.txt").c_str());
  uint8_t a = 0xFF;
  ASSERT_TRUE(dos_get_attributes("C:\\A.TXT", &a));
  EXPECT_EQ(a, 0);
  ASSERT_TRUE(dos_get_attributes("C:\\RO.TXT", &a));
  EXPECT_EQ(a, kAttrReadOnly);
  ASSERT_TRUE(dos_get_attributes("C:\\DOT~1", &a));
  EXPECT_EQ(a, kAttrHidden);
  ASSERT_TRUE(dos_get_attributes("C:\\SUB", &a));
  EXPECT_EQ(a, kAttrDirectory);
  ASSERT_TRUE(dos_get_attributes("C:\\", &a));
  EXPECT_EQ(a & kAttrDirectory, kAttrDirectory);
  ASSERT_TRUE(dos_get_attributes("C:\\ALIAS.TXT", &a));  // a link to a file is the file
  EXPECT_EQ(a, 0);
  EXPECT_FALSE(dos_get_attributes("C:\\MISSING.TXT", &a));

  EXPECT_TRUE(dos_same_file("C:\\A.TXT", "c:\\sub\\..\\a.txt"));
  EXPECT_TRUE(dos_same_file("C:\\A.TXT", "C:\\ALIAS.TXT"));
  EXPECT_FALSE(dos_same_file("C:\\A.TXT", "C:\\RO.TXT"));
  EXPECT_FALSE(dos_same_file("C:\\MISSING.TXT", "C:\\MISSING.TXT"));
}

// A FAT folder keeps its stamp in two-second steps: a change within the
// step leaves the stamp as it was. Here the stamp is set back to the very
// same second after each change.
TEST_F(FindTest, AFolderWithTheSameStampIsListedAgainAfterEveryChange) {
  const struct timespec fat_time = {1000000000, 0};
  auto same_stamp = [&] {
    struct timespec times[2] = {fat_time, fat_time};
    ASSERT_EQ(utimensat(AT_FDCWD, c("fat").c_str(), times, 0), 0);
  };
  std::filesystem::create_directories(c("fat"));
  write(c("fat/a.arc"));
  same_stamp();
  EXPECT_EQ(names("C:\\FAT\\*.ARC", 0), (std::vector<std::string>{"A.ARC"}));

  // Changed by another program during the last command.
  write(c("fat/b.arc"));
  std::filesystem::remove(c("fat/a.arc"));
  same_stamp();
  dos_forget_folders();
  EXPECT_EQ(names("C:\\FAT\\*.ARC", 0), (std::vector<std::string>{"B.ARC"}));

  // Changed by the DOS layer itself, within one command.
  int h = dos_create("C:\\FAT\\C.ARC");
  ASSERT_GE(h, 0);
  dos_close(h);
  same_stamp();
  EXPECT_EQ(names("C:\\FAT\\*.ARC", 0), (std::vector<std::string>{"B.ARC", "C.ARC"}));
  ASSERT_TRUE(dos_rename("C:\\FAT\\B.ARC", "C:\\FAT\\D.ARC"));
  same_stamp();
  EXPECT_EQ(names("C:\\FAT\\*.ARC", 0), (std::vector<std::string>{"C.ARC", "D.ARC"}));
  ASSERT_TRUE(dos_delete("C:\\FAT\\C.ARC"));
  same_stamp();
  EXPECT_EQ(names("C:\\FAT\\*.ARC", 0), (std::vector<std::string>{"D.ARC"}));
  ASSERT_TRUE(dos_mkdir("C:\\FAT\\SUB.ARC"));
  same_stamp();
  EXPECT_EQ(names("C:\\FAT\\*.ARC", kAttrDirectory), (std::vector<std::string>{"D.ARC", "SUB.ARC"}));
  ASSERT_TRUE(dos_rmdir("C:\\FAT\\SUB.ARC"));
  same_stamp();
  EXPECT_EQ(names("C:\\FAT\\*.ARC", kAttrDirectory), (std::vector<std::string>{"D.ARC"}));

  // A program that ran may have changed it.
  DosChild child;
  child.argv = {"rm", "-f", c("fat/d.arc")};
  child.program = "rm";
  EXPECT_EQ(dos_run(child), 0);
  same_stamp();
  DosFind f;
  EXPECT_FALSE(dos_find_first("C:\\FAT\\*.ARC", 0, &f, nullptr));
}

// Only the entries taken are read in full: one that goes between find
// first and find next is passed over, and the rest still come.
TEST_F(FindTest, AFileGoneBeforeFindNextIsPassedOver) {
  write(c("a.arc"), "aa");
  write(c("b.arc"), "bbb");
  write(c("c.arc"), "cccc");
  DosFind f;
  DosFindResult r;
  ASSERT_TRUE(dos_find_first("C:\\*.ARC", 0, &f, &r));
  EXPECT_STREQ(r.name, "A.ARC");
  std::filesystem::remove(c("b.arc"));
  ASSERT_TRUE(dos_find_next(&f, &r));
  EXPECT_STREQ(r.name, "C.ARC");
  EXPECT_EQ(r.size, 4u);
  EXPECT_FALSE(dos_find_next(&f, &r));
}

}  // namespace

// Listings are remembered between searches; a change to the folder must
// still be seen, also one that leaves the folder's time stamp as it was
// (a change within one tick of the file system's clock).
TEST_F(FindTest, AChangedFolderIsListedAgain) {
  auto stamp = [](const std::string& host, const struct timespec& t) {
    struct timespec times[2] = {t, t};
    ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
  };
  struct timespec old_time = {1000000000, 0};
  std::filesystem::create_directories(c("old"));
  write(c("old/a.txt"));
  stamp(c("old"), old_time);
  EXPECT_EQ(names("C:\\OLD\\*.*", 0), (std::vector<std::string>{"A.TXT"}));
  write(c("old/b.txt"));
  EXPECT_EQ(names("C:\\OLD\\*.*", 0), (std::vector<std::string>{"A.TXT", "B.TXT"}));

  // A stamp of the host clock's now is not yet settled: the listing is
  // not kept, however long the test takes.
  const struct timespec now = dos_host_time();
  std::filesystem::create_directories(c("new"));
  write(c("new/a.txt"));
  stamp(c("new"), now);
  EXPECT_EQ(names("C:\\NEW\\*.*", 0), (std::vector<std::string>{"A.TXT"}));
  write(c("new/b.txt"));
  stamp(c("new"), now);
  EXPECT_EQ(names("C:\\NEW\\*.*", 0), (std::vector<std::string>{"A.TXT", "B.TXT"}));

  // A moment later it is, and the command keeps its listing.
  advance_test_host_clock(60);
  EXPECT_EQ(names("C:\\NEW\\*.*", 0), (std::vector<std::string>{"A.TXT", "B.TXT"}));
  write(c("new/c.txt"));
  stamp(c("new"), now);
  EXPECT_EQ(names("C:\\NEW\\*.*", 0), (std::vector<std::string>{"A.TXT", "B.TXT"}));
  dos_forget_folders();
  EXPECT_EQ(names("C:\\NEW\\*.*", 0), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT"}));
}
