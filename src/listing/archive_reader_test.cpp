/*
 * Checks the archive reader by putting archives on the test's C: drive, reading them through
 * SourceSpec and comparing the formatted member lines, the totals and the warning with known
 * answers. The archives come from three sources: the arc program, headers assembled byte by byte,
 * and a corpus that is compared with nomarch's listing. The fixture carries the common path from a
 * host file to the global MemberTable, ListView and ArchiveSummary, so a test has to look at those
 * before its next read replaces them.
 */
#include "listing/archive_reader.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "dos/exit.h"
#include "dos/fixed_text.h"
#include "dos/names.h"
#include "dos/paths.h"
#include "listing/file_table.h"
#include "listing/listing_test_support.h"
#include "state/globals.h"
#include "state/paths.h"
#include "support/corpus.h"
#include "support/fixture.h"

namespace {

using listing_test::arc_end;
using listing_test::member_table_line;
using listing_test::arc_header;
using listing_test::arc_member;
using listing_test::noise;
using listing_test::run_arc;

// Packs a DOS date: years since 1980 from bit 9, the month from bit 5, the day in the low five
// bits. 1 January 1980 gives 0 | 32 | 1 = 0x21, the constant many cases use. Nothing is range
// checked, so a month of 0 can be made on purpose.
uint16_t date_word(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// The hour starts at bit 11 and the minute at bit 5; the low five bits, which hold the seconds
// halved, stay 0.
uint16_t time_word(int hour, int minute) { return static_cast<uint16_t>((hour << 11) | (minute << 5)); }

// Strips blanks only, and turns an all-blank column into an empty string, which is how a member
// without a name comes out.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The columns of a member line.
struct Member {
  // The first three are trimmed; method, date and time keep their padding, so expectations must
  // spell it out, as in "None    " or " 2 Apr 91".
  std::string name, packed, unpacked, method, date, time;
};
// The offsets follow the widths in format_member_line with three blanks between columns: 12 + 3 =
// 15 for packed, 15 + 7 + 3 = 25 for unpacked, then 35, 46 and 58. A change to that format has to
// be made here too.
Member split_line(const std::string& l) {
  return {trim(l.substr(0, 12)), trim(l.substr(15, 7)), trim(l.substr(25, 7)),
          l.substr(35, 8),       l.substr(46, 9),       l.substr(58, 5)};
}

// The count includes the entries for . and .. and the descriptor opendir itself holds, so only the
// difference between two calls means anything. Gives -1 where /proc is not there.
int open_descriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

// Keeps the sources for arc in their own folder, src, while the archives go directly into C:\.
class ArchiveReader : public MivoTest {
 protected:
  void SetUp() override {
    MivoTest::SetUp();
    folder = host_c("src");
    make_dir(folder);
  }

  // Writes an archive into C:\ and reads it.
  void read_bytes(const std::string& name, const std::string& bytes, int64_t mtime = 0) {
    write_file(host_c(name), bytes, mtime);
    read_named(name);
  }
  void read_named(const std::string& name) {
    std::string dos = "C:\\" + name;
    // The path is made upper case as a DOS path; the cast keeps a negative char from reaching
    // toupper, where it would be undefined.
    for (char& c : dos) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(SourceSpec.assign(dos.c_str()));
    read_archive_directory();
  }
  // For archives that cannot be listed: read_archive_directory then ends the program, and the
  // status it ends with is returned for comparison.
  int fatal_read(const std::string& name) {
    return exit_status([&] { read_named(name); });
  }

  // Formats as many table slots as ListView.count says, so a wrong count shows up as missing or
  // surplus lines.
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    for (int i = 0; i < ListView.count; ++i) v.push_back(member_table_line(static_cast<size_t>(i)));
    return v;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (const std::string& l : lines()) v.push_back(split_line(l).name);
    return v;
  }

  // A source file for arc with a known date.
  void source_file(const std::string& name, const std::string& content) {
    write_file(folder + "/" + name, content, local_time(1991, 4, 2, 10, 20, 0));
  }
  // arc makes the archive in C:\ from files of the source folder.
  void make_arc(const std::string& command, const std::string& archive, const std::vector<std::string>& files) {
    ASSERT_EQ(run_arc(folder, command, host_c(archive), files), 0) << "arc " << command;
  }
  void set_mtime(const std::string& host, int64_t t) {
    struct utimbuf u = {static_cast<time_t>(t), static_cast<time_t>(t)};
    ASSERT_EQ(utime(host.c_str(), &u), 0);
  }
  // Gives -1 when the file cannot be examined, which no real size can equal.
  int64_t host_size(const std::string& host) const {
    struct stat st;
    return stat(host.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  }

  std::string folder;
};

// ---------------------------------------------------------------- made by arc

struct MethodCase {
  const char* command;
  const char* shown;
  // Chosen so that arc, left to pick a method itself, picks the one in shown.
  std::string content;
};

TEST_F(ArchiveReader, EveryMethodThatArcWrites) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i % 40) + " of a text that repeats\n";
  // The command "as" stores and "aq" squashes; with plain "a" the content decides. A long run of
  // zeros between noise leads to packing, noise from only 16 symbols to squeezing, and repeating
  // text to crunching.
  const MethodCase cases[] = {
      {"as", "None    ", text},
      {"a", "Packed  ", noise(3000, 1) + std::string(3000, '\0') + noise(1000, 2)},
      {"a", "Squeezed", noise(8000, 3, "0123456789ABCDEF")},
      {"a", "Crunched", text},
      {"aq", "Squashed", text},
  };
  int k = 0;
  for (const MethodCase& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string archive = std::string("m").append(std::to_string(k++)).append(".arc");
    source_file("DATA.BIN", c.content);
    make_arc(c.command, archive, {"DATA.BIN"});
    read_named(archive);
    ASSERT_EQ(ListView.count, 1);
    Member m = split_line(lines()[0]);
    EXPECT_EQ(m.name, "DATA.BIN");
    EXPECT_EQ(m.method, c.shown);
    EXPECT_EQ(m.unpacked, std::to_string(c.content.size()));
    // What is left of the file after one 29-byte header and the 2-byte end marker is the member's
    // data.
    EXPECT_EQ(m.packed, std::to_string(host_size(host_c(archive)) - 29 - 2));
    EXPECT_EQ(m.date, " 2 Apr 91");
    EXPECT_EQ(m.time, "10:20");
    EXPECT_EQ(ArchiveSummary.packed_total.c_str(), m.packed);
    EXPECT_EQ(ArchiveSummary.unpacked_total.c_str(), m.unpacked);
  }
}

TEST_F(ArchiveReader, ThreeMembersWithAndWithoutEndMarkerAndBehindAStub) {
  source_file("ONE.TXT", "one\n");
  source_file("THREE.TXT", noise(5000, 7, "abc \n"));
  source_file("TWO.TXT", std::string(2000, 'x'));
  make_arc("a", "three.arc", {"ONE.TXT", "TWO.TXT", "THREE.TXT"});
  std::string archive = read_file(host_c("three.arc"));
  ASSERT_EQ(archive.substr(archive.size() - 2), arc_end());

  read_named("three.arc");
  const std::vector<std::string> expected = lines();
  // The files were given as ONE, TWO, THREE, but arc stores them by name, and the reader has to
  // show the stored order.
  ASSERT_EQ(names(), (std::vector<std::string>{"ONE.TXT", "THREE.TXT", "TWO.TXT"}));
  EXPECT_EQ(ArchiveSummary.unpacked_total.c_str(), std::to_string(4 + 5000 + 2000));
  uint64_t packed = 0;
  for (const std::string& l : expected) packed += std::stoull(split_line(l).packed);
  // The packed sizes plus three 29-byte headers and the end marker must account for the whole
  // file.
  EXPECT_EQ(static_cast<int64_t>(packed), host_size(host_c("three.arc")) - 3 * 29 - 2);
  EXPECT_EQ(ArchiveSummary.packed_total.c_str(), std::to_string(packed));

  // Without the two marker bytes the file ends right behind the last member's data, which has to
  // count as a proper end.
  read_bytes("noend.arc", archive.substr(0, archive.size() - 2));
  EXPECT_EQ(lines(), expected);

  std::string stub = noise(20 * 1024, 11);
  // Removes the byte 0x1A, with which each header starts, from the noise, so that the first one in
  // the file belongs to the archive's first header.
  for (char& c : stub)
    if (c == '\x1A') c = 'Z';
  read_bytes("stub.arc", stub + archive);
  EXPECT_EQ(lines(), expected);
}

// 17 MiB is 17825792 bytes, more than 24 bits can hold. If the size were cut short anywhere, the
// walk would look for the second header in the middle of the first member's data.
TEST_F(ArchiveReader, AMemberOf17MiBKeepsTheWalkInStep) {
  {
    std::ofstream f(folder + "/BIG.DAT", std::ios::binary);  // sparse: made fast, stored fast
  }
  // Extends the empty file without writing data; it reads as zeros.
  ASSERT_EQ(truncate((folder + "/BIG.DAT").c_str(), 17 * 1024 * 1024), 0);
  source_file("ZAFTER.TXT", "after the big one\n");
  make_arc("as", "big.arc", {"BIG.DAT", "ZAFTER.TXT"});

  read_named("big.arc");
  ASSERT_EQ(names(), (std::vector<std::string>{"BIG.DAT", "ZAFTER.TXT"}));
  Member big = split_line(lines()[0]);
  // 17825792 has eight digits and the column seven places, so the size is given in K: 17 * 1024 =
  // 17408. The total below has room for nine characters and stays in bytes.
  EXPECT_EQ(big.packed, "17408K");
  EXPECT_EQ(big.unpacked, "17408K");
  EXPECT_EQ(split_line(lines()[1]).unpacked, "18");
  EXPECT_EQ(ArchiveSummary.unpacked_total.c_str(), std::to_string(17 * 1024 * 1024 + 18));
}

TEST_F(ArchiveReader, MoreThan300MembersAreAllListed) {
  std::vector<std::string> files;
  for (int i = 1; i <= 320; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.TXT", i);
    source_file(name, "x");
    files.push_back(name);
  }
  make_arc("a", "many.arc", files);
  read_named("many.arc");
  EXPECT_EQ(ListView.count, 320);
  // Index 299 is the 300th member, so the list is checked both at that point and at its very end.
  EXPECT_EQ(split_line(lines()[299]).name, "F0300.TXT");
  EXPECT_EQ(split_line(lines()[319]).name, "F0320.TXT");
  EXPECT_EQ(ArchiveSummary.unpacked_total.c_str(), std::string("320"));
}

// ---------------------------------------------------------------- byte by byte

TEST_F(ArchiveReader, EachMemberKnowsItsPlaceAndWhetherAnotherIsCalledAlike) {
  std::string bytes;
  // Three spellings of README.TXT and two DUP.TXT are alike. A.TX is only the beginning of A.TXT
  // and must not count as the same name.
  for (const char* name : {"README.TXT", "A.TXT", "ReadMe.Txt", "DUP.TXT", "B", "DUP.TXT", "readme.txt", "A.TX"})
    bytes += arc_member(2, name, 1, 1, 0x21, 0);
  read_bytes("alike.arc", bytes + arc_end());
  std::vector<int> positions;
  std::vector<bool> shared;
  for (int i = 0; i < ListView.count; ++i) {
    positions.push_back(MemberTable[static_cast<size_t>(i)].position);
    shared.push_back(MemberTable[static_cast<size_t>(i)].shared_name);
  }
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(shared, (std::vector<bool>{true, false, true, true, false, true, true, false}));

  // Read again, an archive of unique names keeps none of the old marks.
  read_bytes("alike.arc", arc_member(2, "DUP.TXT", 1, 1, 0x21, 0) + arc_member(2, "README.TXT", 1, 1, 0x21, 0));
  EXPECT_FALSE(MemberTable[0].shared_name || MemberTable[1].shared_name);

  // Past 300 members every one is listed, and names are shared across them.
  bytes.clear();
  for (int i = 1; i <= 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.TXT", i);
    bytes += arc_member(2, name, 1, 1, 0x21, 0);
  }
  // f0007.txt lands at index 300 and matches F0007.TXT at index 6, so both carry the mark; NEW.TXT
  // at index 301 matches nothing.
  bytes += arc_member(2, "f0007.txt", 1, 1, 0x21, 0) + arc_member(2, "NEW.TXT", 1, 1, 0x21, 0);
  read_bytes("many.arc", bytes + arc_end());
  ASSERT_EQ(ListView.count, 302);
  std::vector<int> shared_ones;
  for (int i = 0; i < ListView.count; ++i) {
    if (MemberTable[static_cast<size_t>(i)].shared_name) shared_ones.push_back(i);
  }
  EXPECT_EQ(shared_ones, (std::vector<int>{6, 300}));
  EXPECT_EQ(MemberTable[301].position, 302);
}

TEST_F(ArchiveReader, LinesInArchiveOrderWithTheirMethods) {
  // Tags left over from an earlier list, which a successful read has to clear together with their
  // count.
  MemberTags.flags[0] = 1;
  MemberTags.flags[2] = 1;
  ShellState.tagged_count = 2;
  std::string bytes = arc_member(6, "C.TXT", 100, 250, date_word(1988, 3, 5), time_word(14, 7)) +
                      arc_member(2, "A.TXT", 7, 7, date_word(2026, 12, 31), time_word(23, 59)) +
                      arc_member(8, "B.TXT", 3, 4000000000u, date_word(1980, 0, 1), 0) +
                      arc_member(10, "PAK.TXT", 5, 5, 0x21, 0) + arc_member(2, "LATE.TXT", 5, 5, 0x21, 0);
  read_bytes("order.arc", bytes, local_time(1988, 3, 5, 12, 0, 0));

  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "C.TXT              100       250   crunched    5 Mar 88   14:07",
                         "A.TXT                7         7   None       31 Dec 26   23:59",
                         "B.TXT                3     3815M   Crunched    1 ??? 80    0:00",
                     }));
  EXPECT_STREQ(ArchiveSummary.packed_total.c_str(), "110");
  // 250 + 7 + 4000000000 = 4000000257 bytes is ten digits, one too many. Divided by 1024 it is
  // 3906250.25, and the fraction is rounded up.
  EXPECT_STREQ(ArchiveSummary.unpacked_total.c_str(), "3906251K");
  EXPECT_STREQ(ArchiveSummary.archive_date.c_str(), "05 Mar 88");
  EXPECT_EQ(MemberTags.flags[0] + MemberTags.flags[2], 0);
  EXPECT_EQ(ShellState.tagged_count, 0);
}

TEST_F(ArchiveReader, TheArchivesOwnDateWhateverTheMembers) {
  // The member is dated 1981 and the file 2026, so a date taken from the wrong one would show.
  std::string bytes = arc_member(2, "OLD.TXT", 1, 1, date_word(1981, 1, 1), 0) + arc_end();
  read_bytes("dated.arc", bytes, local_time(2026, 7, 4, 12, 0, 0));
  EXPECT_STREQ(ArchiveSummary.archive_date.c_str(), "04 Jul 26");
}

TEST_F(ArchiveReader, TotalsBeyondNineDigits) {
  std::string bytes;
  // The sum of 12000000000 does not fit 32 bits. Divided by 1024 it is exactly 11718750, which
  // with its K fills the nine characters.
  for (int i = 0; i < 3; ++i) bytes += arc_member(2, "F.TXT", 1, 4000000000u, 0x21, 0);
  read_bytes("totals.arc", bytes);
  EXPECT_STREQ(ArchiveSummary.unpacked_total.c_str(), "11718750K");
  EXPECT_STREQ(ArchiveSummary.packed_total.c_str(), "3");
}

TEST_F(ArchiveReader, MendedAndOpenReadings) {
  const uint16_t d = 0x21;
  const uint16_t t = time_word(9, 5);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // Each case changes one thing in an otherwise plain archive. A method 1 header is four bytes
  // shorter because it has no unpacked size, so the packed 40 stands in both columns, and NEXT.TXT
  // is found only if the walk steps over 25 bytes instead of 29. Where the file ends inside a
  // header, the members before it stay listed; where it ends inside the data, the member itself is
  // listed too, with the sizes its header claims.
  const Case cases[] = {
      {"a member without a name hides none after it",
       arc_member(2, "A.TXT", 1, 1, d, t) + arc_member(9, "", 0, 0, d, t) + arc_member(2, "C.TXT", 1, 1, d, t),
       {"A.TXT                1         1   None        1 Jan 80    9:05",
        "                     0         0   Squashed    1 Jan 80    9:05",
        "C.TXT                1         1   None        1 Jan 80    9:05"}},
      {"a member without a name and no header after it is the last",
       arc_member(2, "A.TXT", 1, 1, d, t) + arc_member(9, "", 0, 0, d, t) + "junk",
       {"A.TXT                1         1   None        1 Jan 80    9:05",
        "                     0         0   Squashed    1 Jan 80    9:05"}},
      {"method 1: a 25-byte header, unpacked is packed",
       arc_member(1, "OLD.TXT", 40, 0, d, t) + arc_member(2, "NEXT.TXT", 1, 1, d, t) + arc_end(),
       {"OLD.TXT             40        40   None        1 Jan 80    9:05",
        "NEXT.TXT             1         1   None        1 Jan 80    9:05"}},
      {"a name without NUL keeps its 12 characters",
       arc_member(3, "ABCDEFGHIJKLM", 1, 1, d, t) + arc_end(),
       {"ABCDEFGHIJKL         1         1   Packed      1 Jan 80    9:05"}},
      {"a header cut short ends the list before it",
       arc_member(2, "A.TXT", 1, 1, d, t) + arc_header(2, "CUT.TXT", 1, 1, d, t).substr(0, 20),
       {"A.TXT                1         1   None        1 Jan 80    9:05"}},
      {"a lone marker at the end",
       arc_member(2, "A.TXT", 1, 1, d, t) + "\x1A",
       {"A.TXT                1         1   None        1 Jan 80    9:05"}},
      {"data cut short: the member is listed",
       arc_header(2, "A.TXT", 5000, 5000, d, t) + "abc",
       {"A.TXT             5000      5000   None        1 Jan 80    9:05"}},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    read_bytes("case" + std::to_string(k++) + ".arc", c.bytes);
    EXPECT_EQ(lines(), c.lines);
  }
}

TEST_F(ArchiveReader, WhatIsWrongIsSaidForTheBottomRow) {
  const uint16_t d = 0x21;
  struct Case {
    const char* what;
    std::string bytes;
    const char* warning;
  };
  // The offset 30 is the 29-byte header of A.TXT plus its one byte of data. Members are counted
  // from 1. The bottom row has room for one message: damage goes before a missing name, and a cut
  // member that has no name is called by its number.
  const Case cases[] = {
      {"whole", arc_member(2, "A.TXT", 1, 1, d, 0) + arc_end(), ""},
      {"whole without an end marker", arc_member(2, "A.TXT", 1, 1, d, 0), ""},
      {"the last member's data cut short", arc_member(2, "A.TXT", 1, 1, d, 0) + arc_header(8, "B.COM", 900, 2000, d, 0) + "abc",
       " * DAMAGED ARCHIVE: MEMBER B.COM IS CUT SHORT * "},
      {"a header cut short", arc_member(2, "A.TXT", 1, 1, d, 0) + arc_header(2, "B.TXT", 1, 1, d, 0).substr(0, 20),
       " * DAMAGED ARCHIVE: THE HEADER AT OFFSET 30 IS CUT SHORT * "},
      {"one member without a name",
       arc_member(2, "A.TXT", 1, 1, d, 0) + arc_member(2, "", 1, 1, d, 0) + arc_member(2, "C.TXT", 1, 1, d, 0) + arc_end(),
       " * MEMBER 2 HAS NO NAME * "},
      {"two without a name",
       arc_member(2, "", 1, 1, d, 0) + arc_member(2, "B.TXT", 1, 1, d, 0) + arc_member(2, "", 1, 1, d, 0) + arc_end(),
       " * 2 MEMBERS HAVE NO NAME, THE FIRST IS MEMBER 1 * "},
      {"damage is said before a missing name",
       arc_member(2, "", 1, 1, d, 0) + arc_header(2, "", 50, 50, d, 0),
       " * DAMAGED ARCHIVE: MEMBER 2 IS CUT SHORT * "},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    read_bytes("warn" + std::to_string(k++) + ".arc", c.bytes);
    EXPECT_STREQ(ArchiveSummary.warning.c_str(), c.warning);
  }
}

TEST_F(ArchiveReader, TheCutShortArchiveOfTheCorpusSaysSo) {
  namespace fs = std::filesystem;
  const fs::path file = fs::path(MIVO_CORPUS_DIR) / "real" / "VDCPCX2.ARC";
  MIVO_NEED_CORPUS(fs::is_regular_file(file), "no corpus at " << MIVO_CORPUS_DIR);
  std::string error;
  // C: stays on the test's own folder and D: is added for the corpus, so the archive is read where
  // it lies.
  std::string map = "C=" + root + "/c;D=" + file.parent_path().string();
  ASSERT_TRUE(dos_set_drives(map.c_str(), (root + "/c").c_str(), &error)) << error;
  EXPECT_TRUE(SourceSpec.assign("D:\\VDCPCX2.ARC"));
  read_archive_directory();
  ASSERT_EQ(ListView.count, 2);
  // The packed sizes add up to 13187, more than the 11264 bytes of the file: the total follows the
  // headers, not the data that is really there.
  EXPECT_EQ(host_size(file.string()), 11264);
  EXPECT_STREQ(ArchiveSummary.packed_total.c_str(), "13187");
  EXPECT_EQ(std::string(ArchiveSummary.warning.c_str()),
            " * DAMAGED ARCHIVE: MEMBER " + split_line(member_table_line(1)).name + " IS CUT SHORT * ");
}

// Each failure names the archive and says why; the read that may fail
// returns with the reason, the one that may not ends the program with it.
TEST_F(ArchiveReader, FailuresNameTheArchiveAndTheReason) {
  struct Case {
    const char* file;  // nullptr: not there
    std::string bytes;
    const char* message;
  };
  // In case3 the end marker comes before any member, so the one behind it is not looked for. Case4
  // has 28 of the 29 header bytes. The method 10 that merely ends a list after good members makes
  // case5 no archive at all, as it is the first header. In case6 the stray X stands where the
  // second header should start, which refuses the whole archive, the good first member included.
  const Case cases[] = {
      {nullptr, "", "- UNABLE TO OPEN ARCHIVE C:\\CASE0.ARC - (no such file or directory)"},
      {"case1.arc", "", "ARCHIVE C:\\CASE1.ARC CONTAINS NO FILES (empty file)"},
      {"case2.arc", "no marker anywhere in here", "ARCHIVE C:\\CASE2.ARC CONTAINS NO FILES (not an archive)"},
      {"case3.arc", "stub" + arc_end() + arc_member(2, "A.TXT", 1, 1, 0x21, 0),
       "ARCHIVE C:\\CASE3.ARC CONTAINS NO FILES (an archive without members)"},
      {"case4.arc", arc_header(2, "CUT.TXT", 1, 1, 0x21, 0).substr(0, 28),
       "ARCHIVE C:\\CASE4.ARC CONTAINS NO FILES (not an archive)"},
      {"case5.arc", arc_member(10, "PAK.TXT", 1, 1, 0x21, 0), "ARCHIVE C:\\CASE5.ARC CONTAINS NO FILES (not an archive)"},
      {"case6.arc", arc_member(2, "A.TXT", 1, 1, 0x21, 0) + "X" + arc_member(2, "B.TXT", 1, 1, 0x21, 0),
       "* INVALID ARCHIVE FORMAT DETECTED IN C:\\CASE6.ARC * (damaged)"},
  };
  int fds = open_descriptors();
  // The index gives both the file name and the name in the expected message, so a case inserted in
  // the middle means renumbering those behind it.
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.message);
    std::string name = "case" + std::to_string(k) + ".arc";
    if (c.file) write_file(host_c(name), c.bytes);
    out.clear();
    EXPECT_EQ(fatal_read(name), 1);
    EXPECT_EQ(out, std::string("\x1b[=3h---- MIVO 3.0 ----\n") + c.message + "\n");

    // Values that no case would produce, so that any write to the view or the tag count on the
    // failing path is noticed.
    ListView.count = 42;
    ShellState.tagged_count = 3;
    ArchiveFailure failure;
    EXPECT_FALSE(list_archive_directory(&failure));
    FixedText<160> said;
    // The message is a format with one %s for the path; filling it in here gives the same text
    // that the fatal read printed above.
    EXPECT_TRUE(said.format(failure.message, SourceSpec.c_str()));
    EXPECT_EQ(std::string(said.c_str()) + " (" + failure.reason + ")", c.message);
    // The list underneath is left as it was.
    EXPECT_EQ(ListView.count, 42);
    EXPECT_EQ(ShellState.tagged_count, 3);
  }
  // Each case was read twice, once by each function, and every way out has to close the file.
  EXPECT_EQ(open_descriptors(), fds) << "an archive was left open";
}

// A FIFO and a device are no archives: refused before anything is read,
// so neither waits for a writer nor reads for ever.
TEST_F(ArchiveReader, FifoAndDeviceAreRefusedWithoutReading) {
  // Opening a FIFO for reading blocks until a writer comes, so a reader that opened it in the
  // plain way would hang this test.
  ASSERT_EQ(mkfifo(host_c("fifo.arc").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", host_c("zero.arc").c_str()), 0);
  for (const char* name : {"fifo.arc", "zero.arc"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(SourceSpec.format("C:\\%s", name));
    upper_case_dos(&SourceSpec);
    ArchiveFailure failure;
    EXPECT_FALSE(list_archive_directory(&failure));
    EXPECT_STREQ(failure.message, kCannotOpenMessage);
    EXPECT_EQ(failure.reason, "not a regular file");
  }
}

TEST_F(ArchiveReader, AnUnreadableArchiveSaysPermissionDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  write_file(host_c("locked.arc"), arc_member(2, "A.TXT", 1, 1, 0x21, 0));
  ASSERT_EQ(chmod(host_c("locked.arc").c_str(), 0), 0);
  ASSERT_TRUE(SourceSpec.assign("C:\\LOCKED.ARC"));
  ArchiveFailure failure;
  EXPECT_FALSE(list_archive_directory(&failure));
  EXPECT_EQ(failure.reason, "permission denied");
}

// ---------------------------------------------------------------- real archives

// The archives of ../shared/arc-corpus/ list as nomarch lists them, up to
// the first member that is not an ARC member of methods 1 to 9.
TEST_F(ArchiveReader, CorpusListsAsNomarchDoes) {
  namespace fs = std::filesystem;
  const fs::path corpus = MIVO_CORPUS_DIR;
  MIVO_NEED_CORPUS(fs::is_directory(corpus), "no corpus at " << corpus);
  MIVO_NEED_CORPUS(std::system("command -v nomarch >/dev/null 2>&1") == 0, "nomarch is not installed");
  // Indexed by method number. Methods 5 to 7 are shown as crunched in lower case and method 8 with
  // a capital, as in the member lines; slot 0 is never used.
  const char* method_names[10] = {"",         "None    ", "None    ", "Packed  ", "Squeezed",
                                  "crunched", "crunched", "crunched", "Crunched", "Squashed"};

  // Archives that nomarch reads differently on purpose: Spark headers
  // (methods with the high bit, shown masked), ARC 6 subdirectories, and
  // leading bytes (it does not look past them).
  std::map<std::string, std::string> oddities;
  {
    std::ifstream manifest(corpus / "MANIFEST.tsv");
    std::string line;
    while (std::getline(manifest, line)) {
      std::vector<std::string> cols;
      std::stringstream ss(line);
      std::string col;
      while (std::getline(ss, col, '\t')) cols.push_back(col);
      // Keyed by the path in the first column, with the remarks from the sixth; shorter lines are
      // passed over.
      if (cols.size() >= 6) oddities[cols[0]] = cols[5];
    }
  }
  std::string error;
  std::string map = "C=" + root + "/c;D=" + corpus.string();
  ASSERT_TRUE(dos_set_drives(map.c_str(), (root + "/c").c_str(), &error)) << error;

  int compared = 0;
  for (const char* sub : {"real", "generated"}) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(corpus / sub)) files.push_back(e.path());
    // A directory is iterated in no particular order; sorting makes the runs repeatable.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::string rel = std::string(sub) + "/" + file.filename().string();
      SCOPED_TRACE(rel);
      // A file the manifest does not mention gets an empty string here and is compared like the
      // others.
      const std::string& odd = oddities[rel];
      if (odd.find("spark") != std::string::npos || odd.find("arc6") != std::string::npos ||
          odd.find("leading-bytes") != std::string::npos)
        continue;

      std::string listing_file = root + "/nomarch.out";
      std::string command = "nomarch -lv '" + file.string() + "' >'" + listing_file + "' 2>/dev/null";
      if (std::system(command.c_str()) != 0) continue;  // nomarch cannot read it
      std::vector<Member> expected;
      std::ifstream in(listing_file);
      std::string line;
      while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        int method = 0;
        unsigned long packed = 0, unpacked = 0;
        // Behind the tab stand the method number, its name in parentheses and the two sizes. The
        // name is skipped by %*, which does not count, so a complete line gives 3.
        ASSERT_EQ(std::sscanf(line.c_str() + tab + 1, "%d (%*[^)])%lu %lu", &method, &packed, &unpacked), 3)
            << line;
        // The reader ends its list at such a member, so the expected one has to end there as well
        // instead of leaving it out and going on.
        if (method < 1 || method > 9) break;
        std::string name = trim(line.substr(0, tab));
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        expected.push_back({name, std::to_string(packed), std::to_string(unpacked), method_names[method], "", ""});
      }

      ASSERT_TRUE(dos_from_host_path(file.c_str(), &SourceSpec));
      ListView.count = 0;
      out.clear();
      try {
        read_archive_directory();
      } catch (const ProgramExit&) {
        // The reader may refuse an archive only when nomarch showed no member of methods 1 to 9
        // before the first foreign one.
        EXPECT_TRUE(expected.empty()) << out;
        continue;
      }
      ASSERT_EQ(static_cast<size_t>(ListView.count), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        Member got = split_line(member_table_line(i));
        std::string name = got.name;
        // Both sides are put in upper case, so a difference in case alone does not fail the
        // comparison.
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(name, expected[i].name) << i;
        EXPECT_EQ(got.packed, expected[i].packed) << i;
        EXPECT_EQ(got.unpacked, expected[i].unpacked) << i;
        EXPECT_EQ(got.method, expected[i].method) << i;
      }
      ++compared;
    }
  }
  // Files can be skipped for several reasons; without this check the test would pass even if not
  // one had been compared.
  EXPECT_GT(compared, 0);
}

}  // namespace
