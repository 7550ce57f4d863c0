#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/names.h"

namespace {

TEST(DosValid83, AcceptsOnlyUpperCaseEightDotThree) {
  const char* valid[] = {"README.TXT", "A", "12345678.123", "X.Y", "`!#$%&'(.)-@", "^_{}~", "NO-EXT"};
  const char* invalid[] = {"",          "readme.txt", "123456789",  "A.1234", "A.",  ".PROFILE", "A.B.C",
                           "MY FILE",   "A+B",        "A,B",        "A;B",    "A=B", "A[B]",     ".",
                           "..",        "*.ARC",      "A?",         "\xe9T\xc9"};
  for (const char* n : valid) EXPECT_TRUE(dos_valid_83(n)) << n;
  for (const char* n : invalid) EXPECT_FALSE(dos_valid_83(n)) << n;
}

TEST(DosUpper, ChangesOnlyLowerCaseLetters) {
  char text[] = "longfo~1{a|b}`z@[\x81\xe9";
  dos_upper_text(text);
  EXPECT_STREQ(text, "LONGFO~1{A|B}`Z@[\x81\xe9");
  EXPECT_EQ(dos_upper('~'), '~');
  EXPECT_EQ(dos_upper(0xE9), 0xE9);
  EXPECT_EQ(dos_lower('Q'), 'q');
  EXPECT_EQ(dos_lower('~'), '~');
  EXPECT_EQ(dos_upper_string("longfo~1.{a}\xe9"), "LONGFO~1.{A}\xe9");
  EXPECT_EQ(dos_lower_string("README.~1\xc9"), "readme.~1\xc9");
}

// Names compared as DOS compares them: a to z as A to Z, every other byte
// as it is (~ above Z and a byte above 127 above both).
TEST(DosCompareUpper, OrdersNamesOnceUpperCased) {
  struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"readme.txt", "README.TXT", 0}, {"a.arc", "B.ARC", -1}, {"Z", "a~", 1},  {"ZZ", "~", -1},
      {"abc", "ABCD", -1},             {"\xe9", "~", 1},        {"", "", 0},      {"[", "a", 1},
  };
  for (const auto& c : cases) {
    int got = dos_compare_upper(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " / " << c.b;
  }
  EXPECT_TRUE(dos_equal_upper("pkarc.exe", "PKARC.EXE"));
  EXPECT_FALSE(dos_equal_upper("PKARC.EX", "PKARC.EXE"));
  EXPECT_FALSE(dos_equal_upper("{", "["));
}

// Each case: one folder's host names and the DOS names they must get.
struct FolderCase {
  std::vector<std::string> host;
  std::vector<std::string> dos;
};

TEST(DosNamesForFolder, ShowsValidNamesAndAliasesTheRest) {
  const FolderCase cases[] = {
      {{"readme.txt", "Docs.ARC", "makefile"}, {"README.TXT", "DOCS.ARC", "MAKEFILE"}},
      {{"Long File Name.text"}, {"LONGFI~1.TEX"}},
      {{"my+file,1;=[].c"}, {"MYFILE~1.C"}},
      {{"archive.tar.gz"}, {"ARCHIV~1.GZ"}},
      {{".profile", ".git", ".a.b"}, {"PROFIL~1", "GIT~1", "A~1.B"}},
      // Two host names that upper-case alike: the first in byte order keeps it.
      {{"readme.txt", "README.TXT", "ReadMe.txt"}, {"README~2.TXT", "README.TXT", "README~1.TXT"}},
      // An alias never takes a name that a real file has.
      {{"longfi~1.tex", "Long File Name.text"}, {"LONGFI~1.TEX", "LONGFI~2.TEX"}},
      // Names without one valid character.
      {{"\xc3\xa9\xc3\xa9", "\xc3\xa9.txt", "+"}, {"_~2", "_~1.TXT", "_~1"}},
      {{"abcdefghij"}, {"ABCDEF~1"}},
      // Valid 8.3 names only, in any order: each its own name.
      {{"f002.arc", "F001.ARC", "12345678.123", "x"}, {"F002.ARC", "F001.ARC", "12345678.123", "X"}},
      // Valid names that upper-case alike, apart in byte order and side by side.
      {{"a.txt", "B", "A.TXT"}, {"A~1.TXT", "B", "A.TXT"}},
      {{"A", "a"}, {"A", "A~1"}},
      // One name too long among valid ones.
      {{"abc.txt", "abcdefghi.txt"}, {"ABC.TXT", "ABCDEF~1.TXT"}},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.host[0]);
    EXPECT_EQ(dos_names_for_folder(c.host), c.dos);
  }
}

TEST(DosNamesForFolder, NumbersGrowAndShortenTheBase) {
  std::vector<std::string> host;
  for (int i = 0; i < 12; ++i) host.push_back("longname number " + std::to_string(100 + i) + ".dat");
  std::vector<std::string> dos = dos_names_for_folder(host);
  EXPECT_EQ(dos[0], "LONGNA~1.DAT");
  EXPECT_EQ(dos[8], "LONGNA~9.DAT");
  EXPECT_EQ(dos[9], "LONGN~10.DAT");
  EXPECT_EQ(dos[11], "LONGN~12.DAT");
}

TEST(DosNamesForFolder, StableAndUniqueWhateverTheGivenOrder) {
  std::vector<std::string> host = {"b file", "a file", "A FILE", "a_file", "A_FILE", "zz", "ZZ", "a~1"};
  std::vector<std::string> reversed(host.rbegin(), host.rend());
  std::vector<std::string> dos = dos_names_for_folder(host);
  std::vector<std::string> dos_rev = dos_names_for_folder(reversed);
  for (size_t i = 0; i < host.size(); ++i) {
    EXPECT_EQ(dos[i], dos_rev[host.size() - 1 - i]) << host[i];
    EXPECT_TRUE(dos_valid_83(dos[i].c_str())) << dos[i];
    for (size_t j = 0; j < i; ++j) EXPECT_NE(dos[i], dos[j]);
  }
}

// One run's listings of one folder, in turn: each keeps the aliases that
// the ones before it gave.
struct RunCase {
  const char* what;
  std::vector<std::vector<std::string>> listings;
  std::vector<std::vector<std::string>> dos;
};

TEST(DosNamesForFolder, AnAliasStaysWithItsNameForTheRun) {
  const RunCase cases[] = {
      {"a file that goes keeps its alias from the next",
       {{"part number 1.arc", "part number 2.arc"}, {"part number 2.arc"}, {"part number 2.arc", "part number 3.arc"}},
       {{"PARTNU~1.ARC", "PARTNU~2.ARC"}, {"PARTNU~2.ARC"}, {"PARTNU~2.ARC", "PARTNU~3.ARC"}}},
      {"a file seen later takes the next free number, though it sorts first",
       {{"long name b.txt"}, {"long name a.txt", "long name b.txt"}},
       {{"LONGNA~1.TXT"}, {"LONGNA~2.TXT", "LONGNA~1.TXT"}}},
      {"a real name that arrives wins over the alias remembered",
       {{"Long File Name.text"}, {"longfi~1.tex", "Long File Name.text"}, {"Long File Name.text"}},
       {{"LONGFI~1.TEX"}, {"LONGFI~1.TEX", "LONGFI~2.TEX"}, {"LONGFI~2.TEX"}}},
      {"a name that comes back gets its alias back",
       {{"a long one.c", "another one.c"}, {"another one.c"}, {"a long one.c", "another one.c"}},
       {{"ALONGO~1.C", "ANOTHE~1.C"}, {"ANOTHE~1.C"}, {"ALONGO~1.C", "ANOTHE~1.C"}}},
      {"a second name alike in case is aliased once, then kept",
       {{"README.TXT", "readme.txt"}, {"Readme.txt", "README.TXT", "readme.txt"}},
       {{"README.TXT", "README~1.TXT"}, {"README~2.TXT", "README.TXT", "README~1.TXT"}}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    DosAliasMemory memory;
    for (size_t i = 0; i < c.listings.size(); ++i) EXPECT_EQ(dos_names_for_folder(c.listings[i], &memory, true), c.dos[i]) << i;
  }
}

TEST(DosNamesForFolder, APredictionKeepsNothing) {
  DosAliasMemory memory;
  (void)dos_names_for_folder({"long name one.txt"}, &memory, true);
  EXPECT_EQ(dos_names_for_folder({"long name one.txt", "long name two.txt"}, &memory, false)[1], "LONGNA~2.TXT");
  EXPECT_EQ(memory.given.size(), 1u);
  // Without a memory the folder is as if first seen.
  EXPECT_EQ(dos_names_for_folder({"long name two.txt"})[0], "LONGNA~1.TXT");
}

}  // namespace
