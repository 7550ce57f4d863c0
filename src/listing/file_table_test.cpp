#include "listing/file_table.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>
#include <utility>
#include <string>

#include "dos/find.h"
#include "listing/entry_line.h"
#include "listing/listing_test_support.h"
#include "state/globals.h"
#include "support/fixture.h"

namespace {

uint16_t date_word(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
uint16_t time_word(int hour, int minute) { return static_cast<uint16_t>((hour << 11) | (minute << 5)); }

struct LineCase {
  const char* name;
  uint64_t size;
  uint16_t date;
  uint16_t time;
  const char* line;
};

TEST(FileLine, FormatsEveryFieldWithinTheSlot) {
  const LineCase cases[] = {
      {"A.ARC", 123, date_word(1980, 1, 1), time_word(9, 5), "A.ARC               123    1 Jan 80    9:05"},
      {"ABCDEFGH.TXT", 9999999, date_word(1999, 12, 31), time_word(23, 59),
       "ABCDEFGH.TXT    9999999   31 Dec 99   23:59"},
      // Sizes beyond seven digits: KiB, then MiB, rounded up.
      {"BIG.DAT", 10000000, date_word(1990, 2, 2), 0, "BIG.DAT           9766K    2 Feb 90    0:00"},
      {"BIG.DAT", 999999u * 1024u, date_word(1990, 2, 2), 0, "BIG.DAT         999999K    2 Feb 90    0:00"},
      {"BIG.DAT", 999999u * 1024u + 1, date_word(1990, 2, 2), 0, "BIG.DAT            977M    2 Feb 90    0:00"},
      {"MAX.DAT", 0xFFFFFFFFu, date_word(1990, 2, 2), 0, "MAX.DAT           4096M    2 Feb 90    0:00"},
      {"FIVE.DAT", 5ull << 30, date_word(1990, 2, 2), 0, "FIVE.DAT          5120M    2 Feb 90    0:00"},
      {"HUGE.DAT", 100ull << 30, date_word(1990, 2, 2), 0, "HUGE.DAT        102400M    2 Feb 90    0:00"},
      {"MIBMAX.DAT", 999999ull << 20, date_word(1990, 2, 2), 0, "MIBMAX.DAT      999999M    2 Feb 90    0:00"},
      {"GIB.DAT", (999999ull << 20) + 1, date_word(1990, 2, 2), 0, "GIB.DAT            977G    2 Feb 90    0:00"},
      {"TEN.DAT", 10ull << 40, date_word(1990, 2, 2), 0, "TEN.DAT          10240G    2 Feb 90    0:00"},
      {"TOP.DAT", ~0ull, date_word(1990, 2, 2), 0, "TOP.DAT          16384P    2 Feb 90    0:00"},
      // Years from 2000 on: the last two digits.
      {"Y2K.ARC", 0, date_word(2000, 1, 1), time_word(12, 0), "Y2K.ARC               0    1 Jan 00   12:00"},
      {"NEW.ARC", 1, date_word(2026, 12, 31), time_word(12, 0), "NEW.ARC               1   31 Dec 26   12:00"},
      {"LAST.ARC", 1, date_word(2107, 12, 31), time_word(12, 0), "LAST.ARC              1   31 Dec 07   12:00"},
      // Months without a name.
      {"M0.ARC", 5, date_word(1988, 0, 3), time_word(1, 2), "M0.ARC                5    3 ??? 88    1:02"},
      {"M13.ARC", 5, date_word(1988, 13, 3), time_word(1, 2), "M13.ARC               5    3 ??? 88    1:02"},
      {"M15.ARC", 5, date_word(1988, 15, 3), time_word(1, 2), "M15.ARC               5    3 ??? 88    1:02"},
  };
  for (const LineCase& c : cases) {
    struct {
      char slot[kFileLineWidth];
      char guard[8];
    } at;
    std::memset(&at, '#', sizeof at);
    format_file_line(at.slot, c.name, c.size, c.date, c.time);
    EXPECT_STREQ(at.slot, c.line) << c.name << " " << c.size;
    EXPECT_EQ(at.guard[0], '#') << "wrote past the slot";
  }
}

// Fields wider than their slot are cut at its end, the terminator kept.
TEST(LineWriter, NeverWritesPastItsSlot) {
  struct {
    char slot[8];
    char guard[4];
  } at;
  std::memset(&at, '#', sizeof at);
  LineWriter w{at.slot};
  w.left("ABCD", 4);
  w.right("123456", 6);
  w.two_digits(42, '0');
  w.end();
  EXPECT_STREQ(at.slot, "ABCD123");
  EXPECT_EQ(std::string(at.guard, 4), "####");
}

TEST(FileLine, MonthLookup) {
  lookup_month(1);
  EXPECT_STREQ(MonthName, "Jan");
  lookup_month(12);
  EXPECT_STREQ(MonthName, "Dec");
  lookup_month(0);
  EXPECT_STREQ(MonthName, "???");
  lookup_month(13);
  EXPECT_STREQ(MonthName, "???");
}

TEST(FileLine, ListOrderIsByNameAlone) {
  FileEntry a = listing_test::listed_file("A");
  FileEntry a_arc = listing_test::listed_file("A.ARC");
  FileEntry ab_arc = listing_test::listed_file("AB.ARC");
  FileEntry same_name = listing_test::listed_file("A.ARC", 2, 0x21, 0x100);
  EXPECT_TRUE(entry_before(a, a_arc));
  EXPECT_TRUE(entry_before(a_arc, ab_arc));
  EXPECT_FALSE(entry_before(ab_arc, a));
  // Only the name counts.
  EXPECT_FALSE(entry_before(a_arc, same_name));
  EXPECT_FALSE(entry_before(same_name, a_arc));
}

class ScanDirectory : public MivoTest {
 protected:
  std::string line_name(int i) const {
    return FileTable.at(static_cast<size_t>(i)).name;
  }
  // The names of the tagged entries of the list.
  std::vector<std::string> tagged_names() const {
    std::vector<std::string> names;
    for (int i = 0; i < ListView.count; ++i)
      if (is_tagged(FileTags, i)) names.push_back(line_name(i));
    return names;
  }
};

TEST_F(ScanDirectory, ListsOrdinaryFilesSortedByName) {
  int64_t t = local_time(1988, 3, 5, 14, 7, 0);
  write_file(host_c("ab.arc"), "123", t);
  write_file(host_c("a"), "", t);
  write_file(host_c("a.arc"), "12345", t);
  write_file(host_c("B.ARC"), "1", t);  // first in the host's byte order
  write_file(host_c(".hidden.arc"), "x", t);
  make_dir(host_c("dir.arc"));
  EXPECT_TRUE(SourceSpec.assign("C:\\*.*"));
  ListView.selected = 3;
  ListView.bar_row = 8;
  ListView.top = 0;

  scan_directory();

  ASSERT_EQ(ListView.count, 4);
  EXPECT_EQ(line_name(0), "A");
  EXPECT_EQ(line_name(1), "A.ARC");
  EXPECT_EQ(line_name(2), "AB.ARC");
  EXPECT_EQ(line_name(3), "B.ARC");
  EXPECT_EQ(listing_test::file_table_line(1), "A.ARC                 5    5 Mar 88   14:07");
  // The view is the caller's.
  EXPECT_EQ(ListView.selected, 3);
  EXPECT_EQ(ListView.bar_row, 8);
}

// A tag is on a host file: across a list read again it stays on that file
// wherever its row now is, and goes when the file goes or its name holds
// another file. Each case tags C.TXT and D.TXT of B, C, D, M, changes the
// folder as another program would, and reads the list again.
TEST_F(ScanDirectory, ATagStaysOnItsFileWhenTheListIsReadAgain) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> tagged;
  };
  const std::vector<Case> cases = {
      {"nothing changed", [] {}, {"C.TXT", "D.TXT"}},
      {"a file added before them", [this] { write_file(host_c("list/a.txt"), "new"); }, {"C.TXT", "D.TXT"}},
      {"a file before them removed", [this] { std::filesystem::remove(host_c("list/b.txt")); }, {"C.TXT", "D.TXT"}},
      {"a tagged file removed", [this] { std::filesystem::remove(host_c("list/c.txt")); }, {"D.TXT"}},
      {"a tagged file replaced under its name",
       [this] {
         write_file(host_c("list/other.tmp"), "other");
         std::filesystem::rename(host_c("list/other.tmp"), host_c("list/d.txt"));
       },
       {"C.TXT"}},
      {"a tagged file renamed", [this] { std::filesystem::rename(host_c("list/c.txt"), host_c("list/e.txt")); }, {"D.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(host_c("list"));
    for (const char* name : {"b.txt", "c.txt", "d.txt", "m.arc"}) write_file(host_c(std::string("list/") + name), name);
    FileTags = {};
    ShellState.tagged_count = 0;
    EXPECT_TRUE(SourceSpec.assign("C:\\LIST\\*.*"));
    dos_forget_folders();
    scan_directory();
    ASSERT_EQ(line_name(1), "C.TXT");
    FileTags.flags[1] = 1;
    FileTags.flags[2] = 1;
    ShellState.tagged_count = 2;
    c.change();
    dos_forget_folders();
    scan_directory();
    EXPECT_EQ(tagged_names(), c.tagged);
    EXPECT_EQ(ShellState.tagged_count, static_cast<int32_t>(c.tagged.size()));
  }
  // Another folder read: no tag comes along, even on a file of the same name.
  write_file(host_c("other/c.txt"), "c");
  EXPECT_TRUE(SourceSpec.assign("C:\\OTHER\\*.*"));
  scan_directory();
  EXPECT_TRUE(tagged_names().empty());
  EXPECT_EQ(ShellState.tagged_count, 0);
}

// Files that go past the first page, one tagged and one not: the tags
// after them move up with their files, and the gone one's tag goes.
TEST_F(ScanDirectory, TagsMoveWithTheirEntriesWhenFilesPastThePageGo) {
  for (int i = 0; i < 40; ++i) write_file(host_c("list/f" + std::to_string(100 + i) + ".arc"), "x");
  EXPECT_TRUE(SourceSpec.assign("C:\\LIST\\*.ARC"));
  ListView = {};
  ListView.bar_row = kListFirstRow;
  scan_directory();
  FileTags.flags[30] = 1;  // F130.ARC, past the first page
  FileTags.flags[35] = 1;
  ShellState.tagged_count = 2;
  std::filesystem::remove(host_c("list/f120.arc"));
  std::filesystem::remove(host_c("list/f135.arc"));  // tagged, and gone
  scan_directory();
  EXPECT_EQ(tagged_names(), std::vector<std::string>{"F130.ARC"});
  EXPECT_EQ(ShellState.tagged_count, 1);
}

TEST(TagFlags, ANegativeIndexIsNoEntry) {
  TagFlags flags;
  flags[-1] = 1;
  flags[-100000] = 1;
  EXPECT_EQ(flags[-1], 0);
  EXPECT_EQ(static_cast<const TagFlags&>(flags)[-1], 0);
  EXPECT_EQ(static_cast<const TagFlags&>(flags)[0], 0);
  flags[2] = 1;
  flags.erase(0);
  EXPECT_EQ(static_cast<const TagFlags&>(flags)[1], 1);
}

TEST_F(ScanDirectory, OneNamedFileGivesOneEntry) {
  write_file(host_c("one.arc"), "1");
  write_file(host_c("two.arc"), "2");
  EXPECT_TRUE(SourceSpec.assign("C:\\ONE.ARC"));
  scan_directory();
  ASSERT_EQ(ListView.count, 1);
  EXPECT_EQ(line_name(0), "ONE.ARC");
}

TEST_F(ScanDirectory, ListsEveryMatchingFilePast300) {
  for (int n : {300, 301, 1000}) {
    SCOPED_TRACE(n);
    for (int i = 0; i < n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%03d.arc", i);
      write_file(host_c(name), "");
    }
    EXPECT_TRUE(SourceSpec.assign("C:\\*.ARC"));
    scan_directory();
    ASSERT_EQ(ListView.count, n);
    EXPECT_EQ(line_name(0), "F000.ARC");
    EXPECT_EQ(line_name(299), "F299.ARC");
    EXPECT_EQ(line_name(n - 1), n == 1000 ? "F999.ARC" : n == 301 ? "F300.ARC" : "F299.ARC");
  }
}

TEST_F(ScanDirectory, NothingMatchingIsAnEmptyListWithItsReason) {
  write_file(host_c("a.txt"), "1");
  make_dir(host_c("empty"));
  const struct {
    const char* mask;
    const char* reason;
  } cases[] = {
      {"C:\\*.ARC", "no file matches"},
      {"C:\\EMPTY\\*.ARC", "no file matches"},
      {"C:\\NOSUCH\\*.ARC", "no such folder"},
      {"C:\\A.TXT\\*.ARC", "no such folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_TRUE(SourceSpec.assign(c.mask));
    ListView.selected = 3;
    ListView.bar_row = 8;
    scan_directory();
    EXPECT_EQ(ListView.count, 0);
    EXPECT_EQ(ListView.selected, 0);
    EXPECT_EQ(ListView.bar_row, kListFirstRow);
    EXPECT_STREQ(no_match_reason(c.mask), c.reason);
  }
  EXPECT_EQ(out, "");
}

// A large folder is on the screen once its names are read and its page is
// looked at; any other entry is looked at when it is shown or taken, and a
// file gone by then shows only its name and is never acted on.
TEST_F(ScanDirectory, ThePageFirstAndEveryOtherEntryWhenShown) {
  for (int i = 0; i < 100; ++i) write_file(host_c("list/f" + std::to_string(100 + i) + ".arc"), std::string(static_cast<size_t>(i + 1), 'x'));
  EXPECT_TRUE(SourceSpec.assign("C:\\LIST\\*.ARC"));
  ListView.selected = 45;
  ListView.bar_row = 10;
  ListView.top = 40;
  scan_directory();
  ASSERT_EQ(ListView.count, 100);
  for (int i = 40; i < 58; ++i) {
    EXPECT_TRUE(file_entry(i).known) << i;
    EXPECT_EQ(file_entry(i).size, static_cast<uint64_t>(i + 1)) << i;
  }
  EXPECT_FALSE(file_entry(70).known);

  std::filesystem::remove(host_c("list/f170.arc"));
  ASSERT_EQ(ListView.count, 100);
  EXPECT_EQ(std::string(entry_line(70)), std::string("F170.ARC") + std::string(35, ' '));
  EXPECT_TRUE(file_entry(70).gone);
  PathText now;
  EXPECT_FALSE(file_entry_now(70, &now));
  EXPECT_EQ(file_entry_looked_at(71).size, 72u);
  EXPECT_EQ(std::string(entry_line(99)).substr(0, 23), "F199.ARC            100");
  EXPECT_EQ(ListView.selected, 45);
}

// The view kept from before a command, and the list read again after it.
TEST_F(ScanDirectory, TheBarNeverRestsOnAnEntryThatIsGone) {
  struct Case {
    int files;
    int16_t selected, bar_row, top;  // before
    int16_t want_selected, want_bar_row, want_top;
  } cases[] = {
      {10, 4, 9, 0, 4, 9, 0},         // still there: kept
      {3, 4, 9, 0, 2, 7, 0},          // gone, one page: the last entry
      {30, 39, 22, 22, 29, 22, 12},   // gone, several pages: the page that ends the list
      {30, 25, 10, 20, 25, 10, 20},   // still there though the page runs past the end: kept
      {18, 20, 22, 3, 17, 22, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    std::filesystem::remove_all(host_c("list"));
    for (int i = 0; i < c.files; ++i) write_file(host_c("list/f" + std::to_string(100 + i) + ".arc"), "");
    EXPECT_TRUE(SourceSpec.assign("C:\\LIST\\*.ARC"));
    ListView.selected = c.selected;
    ListView.bar_row = c.bar_row;
    ListView.top = c.top;
    dos_forget_folders();
    scan_directory();
    EXPECT_EQ(ListView.selected, c.want_selected);
    EXPECT_EQ(ListView.bar_row, c.want_bar_row);
    EXPECT_EQ(ListView.top, c.want_top);
  }
}

}  // namespace

// Sparse files: no disk is used, and the list shows their real sizes.
TEST_F(ScanDirectory, SizesFrom4GiBOnShowAsTheyAre) {
  for (auto [name, size] : {std::pair{"five.arc", 5ull << 30}, std::pair{"huge.arc", 100ull << 30}}) {
    write_file(host_c(name), "");
    std::filesystem::resize_file(host_c(name), size);
  }
  EXPECT_TRUE(SourceSpec.assign("C:\\*.ARC"));
  scan_directory();
  ASSERT_EQ(ListView.count, 2);
  EXPECT_EQ(listing_test::file_table_line(0).substr(0, 23), "FIVE.ARC          5120M");
  EXPECT_EQ(listing_test::file_table_line(1).substr(0, 23), "HUGE.ARC        102400M");
  EXPECT_EQ(file_entry(1).size, 100ull << 30);
}

// Each line's record is the host file it shows, also after the sort moved
// the lines away from the search order.
TEST_F(ScanDirectory, RecordsTheHostFileOfEachLine) {
  write_file(host_c("part number 1.arc"), "1");
  write_file(host_c("Z.ARC"), "22");  // first in the host's byte order, last in the list
  EXPECT_TRUE(SourceSpec.assign("C:\\*.ARC"));
  scan_directory();
  ASSERT_EQ(ListView.count, 2);
  EXPECT_EQ(line_name(0), "PARTNU~1.ARC");
  EXPECT_STREQ(file_entry_host(0), "part number 1.arc");
  EXPECT_STREQ(file_entry(0).name, "PARTNU~1.ARC");
  EXPECT_STREQ(file_entry_host(1), "Z.ARC");
  EXPECT_EQ(file_entry(1).size, 2u);
  struct stat st;
  ASSERT_EQ(stat(host_c("part number 1.arc").c_str(), &st), 0);
  EXPECT_EQ(file_entry(0).ino, static_cast<uint64_t>(st.st_ino));
  PathText now;
  ASSERT_TRUE(file_entry_now(0, &now));
  EXPECT_STREQ(now.c_str(), "C:\\PARTNU~1.ARC");
  // Another file takes the alias: the entry is gone, never the other file.
  write_file(host_c("part number 0.arc"), "0");  // made while the old one still holds its inode
  std::filesystem::remove(host_c("part number 1.arc"));
  dos_forget_folders();
  EXPECT_FALSE(file_entry_now(0, &now));
}
