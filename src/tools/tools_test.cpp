/*
 * Runs the DOS-style tools as separate processes on a temporary folder tree and checks their exit
 * status, their messages and the files they leave, after a few direct checks of shared helpers. A
 * program test puts source files in place, makes an archive through pkarc or writes its bytes by
 * hand, runs a DOS command line and reads the result back with lsar, nomarch or the host's file
 * calls. Commands within one test build on each other, since each works on the tree the last one
 * left. Small shell scripts take the place of arc, lp or a pager where a test must see what is
 * handed on or decide the timing.
 */
#include "support/unwritable.h"
#include "tools/tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "dos/names.h"
#include "dos/paths.h"
#include "tools/tools_test_support.h"

namespace fs = std::filesystem;

namespace {

using namespace tools_test;

// ------------------------------------------------------------ pure helpers

TEST(SplitBlanks, SplitsAtBlanksOutsideDoubleQuotes) {
  // In the fifth case the first quote opens, each doubled quote inside gives one quote character,
  // and the last of the three closes, so the first word is say "hi". The pair standing alone opens
  // and closes at once and still counts as a word, an empty one. Quotes may also begin in the
  // middle of a word, and one that is left open takes in the rest of the line.
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"PKXARC -P C:\\A.ARC  A.TXT\tB.TXT ", {"PKXARC", "-P", "C:\\A.ARC", "A.TXT", "B.TXT"}},
      {"   ", {}},
      {"a;b|c>d", {"a;b|c>d"}},
      {"PKARC -D C:\\A.ARC \"A B.TXT\" *.TXT", {"PKARC", "-D", "C:\\A.ARC", "A B.TXT", "*.TXT"}},
      {"\"say \"\"hi\"\"\" \"\" x", {"say \"hi\"", "", "x"}},
      {"A\"B C\"D", {"AB CD"}},
      {"\"open  to the end", {"open  to the end"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_blanks(c.line), c.words) << c.line;
}

TEST(MemberNames, OnlyPlainNamesAreSafeToExtract) {
  // A slash of either kind, a drive with its colon or a name of two dots could lead out of the
  // destination once joined to it. The empty name and the single dot would mean the folder itself.
  for (const char* bad : {"../EVIL", "..", "A/B", "\\EVIL", "SUB\\EVIL", "C:EVIL", "/TMP/X", "", "."}) {
    EXPECT_FALSE(dos_member_name_safe(bad)) << bad;
  }
  // Several dots in a name or a dash at its start are no reason to refuse it.
  for (const char* good : {"README.TXT", "A", "X.Y.Z", "-DASH.C", "@"}) EXPECT_TRUE(dos_member_name_safe(good)) << good;
}

TEST(DosText, OnlyWellFormedUtf8CountsAsUtf8) {
  // Bytes that break a UTF-8 rule fall back to code page 437, where every byte has a character. C9
  // CD BB breaks one because C9 calls for a byte in 80-BF and CD is not in that range. ED A0 80
  // would decode to D800, and F4 90 80 80 to 110000, one past the last code point. The NUL at
  // offset 5000 lies beyond the first 4096 bytes and so does not make the text binary.
  struct Case {
    std::string bytes;
    TextForm form;
  } cases[] = {
      {"plain\n", TextForm::kUtf8},
      {"na\xC3\xAFve \xE2\x9C\x93 \xF0\x9F\x98\x80\n", TextForm::kUtf8},
      {"na\xC3\xAFve\r\n", TextForm::kUtf8CrLf},
      {"\xC9\xCD\xBB", TextForm::kCp437},
      {"\xC0\x80", TextForm::kCp437},          // overlong
      {"\xED\xA0\x80", TextForm::kCp437},      // a surrogate
      {"\xF4\x90\x80\x80", TextForm::kCp437},  // above U+10FFFF
      {"cut \xE2\x9C", TextForm::kCp437},      // cut short at the end
      {std::string("MZ\0\x01", 4), TextForm::kBinary},
      {std::string(5000, 'a') + std::string(1, '\0'), TextForm::kUtf8},  // a NUL past the first 4 KiB
  };
  for (const Case& c : cases) EXPECT_EQ(text_form(c.bytes), c.form) << c.bytes;
}

// ------------------------------------------------------------ the programs

bool have(const char* program) {
  return !find_on_path(program).empty();
}

// The programs run with the PATH they were given.
class ToolsTest : public ToolFixture {
 protected:
  ToolsTest() : ToolFixture({.name = "tools", .bin_first = false}) {}
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so neither the base SetUp nor the test body runs,
    // while TearDown still does.
    if (!have("arc") || !have("nomarch") || !have("lsar")) GTEST_SKIP() << "arc, nomarch and lsar are needed";
    ToolFixture::SetUp();
  }

  // The time is set after the content, because writing would move it to the present. Fixed times
  // keep comparisons of age independent of the day on which the test runs.
  void write(const std::string& rel, const std::string& content, int64_t mtime = 946728000) {
    put(host(rel), content);
    struct utimbuf times = {static_cast<time_t>(mtime), static_cast<time_t>(mtime)};
    utime(host(rel).c_str(), &times);
  }
  bool exists(const std::string& rel) const { return fs::exists(host(rel)); }

  // Member names as lsar lists them (its first line names the archive).
  std::vector<std::string> lsar(const std::string& rel) {
    // The names come back in the order printed, so comparing them with a vector checks the order
    // of the members as well as their names.
    Ran r = run({find_on_path("lsar"), host(rel)});
    std::vector<std::string> names;
    std::istringstream in(r.out);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) names.push_back(line);
    return names;
  }

  // Member name -> unpacked size, as nomarch lists them.
  std::map<std::string, long> sizes(const std::string& rel) {
    Ran r = run({find_on_path("nomarch"), "-lvU", host(rel)});
    std::map<std::string, long> out;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
      // In a line without tabs tab1 is npos, and tab1 + 1 wraps round to 0. The second search then
      // finds nothing either, and the line is passed over like one with a single tab.
      size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
      if (tab2 == std::string::npos) continue;
      std::string name = line.substr(0, tab1);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      long packed = 0, unpacked = 0;
      // The unpacked size is the one kept because it equals the length of the source whatever
      // packing method was chosen. Of several members with one name the map keeps the last.
      std::sscanf(line.c_str() + tab2 + 1, "%ld %ld", &packed, &unpacked);
      out[name] = unpacked;
    }
    return out;
  }

  // Every file below the temporary folder, for "nothing else was written".
  std::set<std::string> all_files() const {
    // Folders are in the set as well, so even an empty work folder left behind shows up. The set
    // holds paths and no contents; a test that cares about bytes has to read the file too.
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      std::string p = e.path().string();
      if (p != root + "/stdout" && p != root + "/stderr") files.insert(p);
    }
    return files;
  }
};

// These are noon UTC on 1 January of each year, which is the same date in zones less than twelve
// hours away. Ten years between them leave the two-second steps of DOS times without effect.
const int64_t kJan2000 = 946728000;
const int64_t kJan2010 = 1262347200;
const int64_t kJan2020 = 1577880000;

TEST_F(ToolsTest, AddCreatesTheArchiveUnderItsLowerCaseNameAndAddsToIt) {
  write("work/readme.txt", "read me\n");
  write("work/foo.c", "int foo;\n");
  write("work/Long Name.text", "long\n");
  Ran r = cmd("PKARC -oct A C:\\WORK\\NEW.ARC C:\\WORK\\README.TXT C:\\WORK\\FOO.C");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(exists("work/new.arc"));
  // README.TXT was named first, yet FOO.C is listed first: arc keeps its members sorted by name
  // and not in the order of the command.
  EXPECT_EQ(lsar("work/new.arc"), (std::vector<std::string>{"FOO.C", "README.TXT"}));

  // Into the existing archive, a name given by its DOS alias; sources stay.
  r = cmd("PKARC -oct a C:\\WORK\\NEW.ARC C:\\WORK\\LONGNA~1.TEX");
  EXPECT_EQ(r.status, 0) << r.err;
  // Long Name.text has no 8.3 form of its own. Its alias drops the blank, keeps six letters, adds
  // ~1 and cuts the extension to three, and that alias is the name stored in the archive.
  EXPECT_EQ(lsar("work/new.arc"), (std::vector<std::string>{"FOO.C", "LONGNA~1.TEX", "README.TXT"}));
  EXPECT_TRUE(exists("work/readme.txt") && exists("work/foo.c") && exists("work/Long Name.text"));
  // A new archive is readable by others (arc itself makes it 0600).
  struct stat st;
  ASSERT_EQ(stat(host("work/new.arc").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IRGRP);
}

TEST_F(ToolsTest, MoveRemovesExactlyTheSourcesThatWentIn) {
  write("work/a.txt", "aaa\n");
  write("work/b.txt", "bbb\n");
  Ran r = cmd("PKARC -oct M C:\\WORK\\NEW.ARC C:\\WORK\\A.TXT C:\\WORK\\MISSING.TXT");
  // The missing source makes the command fail as a whole but does not keep A.TXT out. Only a
  // source that is in the archive may be deleted, and b.txt was not named at all.
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("C:\\WORK\\MISSING.TXT"), std::string::npos) << r.err;
  EXPECT_EQ(lsar("work/new.arc"), (std::vector<std::string>{"A.TXT"}));
  EXPECT_FALSE(exists("work/a.txt"));
  EXPECT_TRUE(exists("work/b.txt"));

  // Into the existing archive, from another folder, in lower-case letters.
  write("out/c.txt", "ccc\n");
  r = cmd("pkarc -oct m C:\\WORK\\NEW.ARC C:\\WORK\\B.TXT C:\\OUT\\C.TXT");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lsar("work/new.arc"), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT"}));
  EXPECT_FALSE(exists("work/b.txt"));
  EXPECT_FALSE(exists("out/c.txt"));
  EXPECT_TRUE(exists("work/new.arc"));
}

TEST_F(ToolsTest, UpdateAndFreshenReplaceOnlyOlderMembers) {
  // The archive holds README.TXT from 2000 and FOO.C from 2020.
  write("work/readme.txt", "old", kJan2000);
  write("work/foo.c", "new foo", kJan2020);
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\README.TXT C:\\WORK\\FOO.C");
  // Now the sources: README.TXT newer, FOO.C older, BAR.TXT not archived yet.
  write("work/readme.txt", "newer text", kJan2010);
  write("work/foo.c", "older foo text", kJan2010);
  write("work/bar.txt", "bar", kJan2010);

  // F compares times and adds nothing new. README.TXT goes from 2000 to 2010 and is replaced, 3
  // bytes by 10. FOO.C from 2020 is newer than its source and keeps its 7 bytes, and BAR.TXT stays
  // out.
  Ran r = cmd("PKARC -oct F C:\\WORK\\DATA.ARC C:\\WORK\\README.TXT C:\\WORK\\FOO.C C:\\WORK\\BAR.TXT");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sizes("work/data.arc"), (std::map<std::string, long>{{"FOO.C", 7}, {"README.TXT", 10}}));

  write("work/readme.txt", "newest readme", kJan2020);
  r = cmd("PKARC -oct u C:\\WORK\\DATA.ARC C:\\WORK\\README.TXT C:\\WORK\\FOO.C C:\\WORK\\BAR.TXT");
  EXPECT_EQ(r.status, 0) << r.err;
  // U replaces by the same rule and also adds what is missing. README.TXT from 2020 now has 13
  // bytes and BAR.TXT comes in with 3, while FOO.C still has 7 and not the 14 of its older source.
  EXPECT_EQ(sizes("work/data.arc"),
            (std::map<std::string, long>{{"BAR.TXT", 3}, {"FOO.C", 7}, {"README.TXT", 13}}));
}

TEST_F(ToolsTest, AMemberStoredInLowerCaseIsTheOneReplaced) {
  write("work/readme.txt", "old", kJan2000);
  // arc is called directly here because it stores the name as the host spells it, where pkarc
  // would store README.TXT.
  Ran made = run({find_on_path("arc"), "a", host("work/old.arc"), host("work/readme.txt")});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  ASSERT_EQ(lsar("work/old.arc"), (std::vector<std::string>{"readme.txt"}));
  write("work/readme.txt", "newer text", kJan2010);
  Ran r = cmd("PKARC -oct F C:\\WORK\\OLD.ARC C:\\WORK\\README.TXT");
  EXPECT_EQ(r.status, 0) << r.err;
  // A single entry of 10 bytes shows that README.TXT was matched with readme.txt. A comparison
  // that minded case would leave the old 3 bytes in place.
  EXPECT_EQ(sizes("work/old.arc"), (std::map<std::string, long>{{"readme.txt", 10}}));
}

TEST_F(ToolsTest, UpdateCreatesANewArchiveButFreshenRefuses) {
  write("work/readme.txt", "text");
  // F only renews members that are already there, so without an archive it has nothing to do and
  // must not make one. U may also add, so for it a missing archive is simply a new one.
  Ran r = cmd("PKARC -oct F C:\\WORK\\NONE.ARC C:\\WORK\\README.TXT");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("C:\\WORK\\NONE.ARC"), std::string::npos) << r.err;
  // Messages speak of the DOS path the user typed; the host folder behind it must not show
  // through.
  EXPECT_EQ(r.err.find(root), std::string::npos) << r.err;
  EXPECT_FALSE(exists("work/none.arc"));

  r = cmd("PKARC -oct U C:\\WORK\\NEW.ARC C:\\WORK\\README.TXT");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lsar("work/new.arc"), (std::vector<std::string>{"README.TXT"}));
}

TEST_F(ToolsTest, DeleteTakesMemberNamesInAnyCase) {
  write("work/a.txt", "a");
  write("work/b.txt", "b");
  write("work/c.txt", "c");
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\A.TXT C:\\WORK\\B.TXT C:\\WORK\\C.TXT");
  Ran r = cmd("PKARC -D C:\\WORK\\DATA.ARC a.txt C.Txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lsar("work/data.arc"), (std::vector<std::string>{"B.TXT"}));

  r = cmd("PKARC -D C:\\WORK\\DATA.ARC NOPE.TXT");
  // A name that chooses no member is an error, and the one member still in the archive has to
  // survive it.
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("NOPE.TXT"), std::string::npos);
  EXPECT_EQ(lsar("work/data.arc"), (std::vector<std::string>{"B.TXT"}));
}

// MIVO ends its child with SIGTERM when it is stopped itself: the extraction
// lets arc finish, removes its work folder and ends with 128 + 15.
TEST_F(ToolsTest, StoppedExtractionTidiesUp) {
  write("work/readme.txt", "read me\n");
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\README.TXT");
  // An arc that says when it runs and takes its time.
  fake_program("arc", "touch '" + root + "/started'\nsleep 0.3\n" + find_on_path("arc") + " \"$@\"\ntouch '" + root +
                          "/finished'\n");
  // The shell starts pkxarc in the background and waits up to 300 rounds of 0.01 seconds for the
  // started mark. Only then does it send the signal, so that it arrives while arc is at work. The
  // echo prints the status that wait took from pkxarc.
  std::string script = std::string(MIVO_TOOLS_DIR) + "/pkxarc -X 'C:\\WORK\\DATA.ARC' 'C:\\OUT' README.TXT & p=$!\n"
                       "n=0; while [ ! -e '" + root + "/started' ] && [ $n -lt 300 ]; do sleep 0.01; n=$((n+1)); done\n"
                       "kill -TERM $p; wait $p; echo $?\n";
  Ran r = run({"/bin/sh", "-c", script}, {{"PATH", root + "/bin:" + std::getenv("PATH")}});
  EXPECT_TRUE(r.out.ends_with("\n143\n")) << r.out << r.err;
  EXPECT_TRUE(fs::exists(root + "/finished"));
  EXPECT_EQ(std::distance(fs::directory_iterator(host("out")), fs::directory_iterator()), 0);
}

TEST_F(ToolsTest, ExtractAllAndNamedMembersIntoAFolder) {
  write("work/readme.txt", "read me\n");
  write("work/foo.c", "int foo;\n");
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\README.TXT C:\\WORK\\FOO.C");
  fs::create_directories(host("out/one"));

  Ran r = cmd("PKXARC -X C:\\WORK\\DATA.ARC C:\\OUT\\ONE readme.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(host("out/one/readme.txt")), "read me\n");
  EXPECT_FALSE(exists("out/one/foo.c"));

  r = cmd("PKXARC -E C:\\WORK\\DATA.ARC C:\\OUT");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(host("out/readme.txt")), "read me\n");
  // The count further down is three: readme.txt, foo.c and the folder one, which was there before.
  EXPECT_EQ(read_file(host("out/foo.c")), "int foo;\n");
  // The member's time comes with it.
  EXPECT_EQ(fs::last_write_time(host("out/foo.c")), fs::last_write_time(host("work/foo.c")));
  // Only the members: no work folder is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(host("out")), fs::directory_iterator()), 3);

  // Without -R an existing file stays.
  write("out/foo.c", "mine");
  r = cmd("PKXARC -X C:\\WORK\\DATA.ARC C:\\OUT FOO.C");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("C:\\OUT\\FOO.C"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(host("out/foo.c")), "mine");
}

TEST_F(ToolsTest, AMissingDestinationOrArchiveIsReportedAndNothingIsMade) {
  write("work/readme.txt", "x");
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\README.TXT");
  // Taken once DATA.ARC exists, so the comparison at the end brings to light any archive, folder
  // or work file that one of the four failing commands made.
  std::set<std::string> before = all_files();
  struct Case {
    const char* line;
    const char* named;
  } cases[] = {
      {"PKXARC -E C:\\WORK\\DATA.ARC C:\\NOWHERE", "C:\\NOWHERE"},
      {"PKXARC -X C:\\WORK\\DATA.ARC C:\\NOWHERE\\DEEP README.TXT", "C:\\NOWHERE\\DEEP"},
      {"PKXARC -R C:\\WORK\\NONE.ARC C:\\OUT", "C:\\WORK\\NONE.ARC"},
      {"PKARC -D C:\\WORK\\NONE.ARC README.TXT", "C:\\WORK\\NONE.ARC"},
  };
  for (const Case& c : cases) {
    Ran r = cmd(c.line);
    EXPECT_NE(r.status, 0) << c.line;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.line << ": " << r.err;
    EXPECT_EQ(r.err.find(root), std::string::npos) << r.err;
  }
  EXPECT_EQ(all_files(), before);
}

TEST_F(ToolsTest, ReplaceIntoTheTempFolderGivesAFileFoundByItsDosName) {
  write("work/readme.txt", "first\n");
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\README.TXT");
  fs::create_directories(host("work/@"));
  write("work/@/readme.txt", "stale");

  Ran r = cmd("PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@ README.TXT");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string found;
  // The test resolves the DOS name in its own process. On a host that minds case, README.TXT could
  // have been written beside the stale readme.txt; the DOS name must lead to the one file with the
  // new text.
  ASSERT_TRUE(dos_host_path("C:\\WORK\\@\\README.TXT", &found));
  EXPECT_EQ(found, host("work/@/readme.txt"));
  EXPECT_EQ(read_file(found), "first\n");

  // The member can go on into another archive and the folder is left empty.
  r = cmd("PKARC -oct M C:\\WORK\\OTHER.ARC C:\\WORK\\@\\README.TXT");
  EXPECT_EQ(r.status, 0) << r.err;
  // The folder held only the extracted file, so being empty means both that M removed its source
  // and that -R had left nothing else there.
  EXPECT_TRUE(fs::is_empty(host("work/@")));
  EXPECT_EQ(lsar("work/other.arc"), (std::vector<std::string>{"README.TXT"}));
}

TEST_F(ToolsTest, PrintSendsTheMembersTextToTheSpooler) {
  write("work/a.txt", "alpha\n");
  write("work/b.txt", "beta\n");
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\A.TXT C:\\WORK\\B.TXT");
  std::string spooled = root + "/spooled";
  fake_program("lp", "cat > \"$SPOOL_TO\"\n");
  std::string path = root + "/bin:" + std::getenv("PATH");

  // Two blanks after the archive, as MIVO's batches make them.
  Ran r = cmd("PKXARC -P C:\\WORK\\DATA.ARC  b.txt A.TXT", {{"PATH", path}, {"SPOOL_TO", spooled}});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string text = read_file(spooled);
  EXPECT_NE(text.find("alpha\n"), std::string::npos) << text;
  EXPECT_NE(text.find("beta\n"), std::string::npos) << text;

  // With no spooler at all: said on standard error, status 1.
  fs::create_directories(root + "/nobin");
  // An empty folder as the whole PATH hides arc as well as lp, and the message still has to name
  // lp.
  r = cmd("PKXARC -P C:\\WORK\\DATA.ARC A.TXT", {{"PATH", root + "/nobin"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("lp"), std::string::npos) << r.err;
}

TEST_F(ToolsTest, PrintGivesTheSpoolerDosTextAsDosShowedIt) {
  // Each member on its own: a Ctrl-Z ends only its own text, and UTF-8 or
  // binary bytes beside DOS text go as they are. arc ends each with a form feed.
  write("work/box.txt", "\xC9\xCD\xBB\r\n\xC8\xCD\xBC\r\n\x1A" "after the end\r\n");
  // The lone 0x82 is not valid UTF-8, so the file counts as code page 437: 0x82 becomes C3 A9 and
  // 0x9B becomes C2 A2. CR LF turns into LF, but a CR by itself and the tab stay.
  write("work/mixed.txt", "caf\x82 \x9B\r\nlone CR\rtab\there\n");
  // Valid UTF-8 with LF ends is passed on unchanged, so the 0x1A in the second line does not end
  // the text here.
  write("work/utf.txt", "na\xC3\xAFve \xE2\x9C\x93\n\x1A kept\n");
  write("work/bin.dat", std::string("\x00\x01\xC9\r\n", 5));
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\BOX.TXT C:\\WORK\\MIXED.TXT C:\\WORK\\UTF.TXT "
               "C:\\WORK\\BIN.DAT");
  // Besides the text, this lp notes its own path and each argument, every one followed by a bar. A
  // record of just the path and one bar therefore means that lp was given no arguments.
  fake_program("lp", "printf '%s|' \"$0\" \"$@\" > \"$ARGS_TO\"\ncat > \"$SPOOL_TO\"\n");
  const std::map<std::string, std::string> env = {
      {"PATH", root + "/bin:" + std::getenv("PATH")},
      {"SPOOL_TO", root + "/spooled"},
      {"ARGS_TO", root + "/args"},
      {"TMPDIR", root + "/tmp"}};
  // TMPDIR points to this folder, so a work folder left behind by printing shows in the last
  // check.
  fs::create_directories(root + "/tmp");
  struct Case {
    const char* line;
    std::string spooled;
  } cases[] = {
      {"PKXARC -P C:\\WORK\\DATA.ARC BOX.TXT",
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n\xE2\x95\x9A\xE2\x95\x90\xE2\x95\x9D\n\f"},
      {"PKXARC -P C:\\WORK\\DATA.ARC MIXED.TXT", "caf\xC3\xA9 \xC2\xA2\nlone CR\rtab\there\n\f"},
      {"PKXARC -P C:\\WORK\\DATA.ARC UTF.TXT BOX.TXT",
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n\xE2\x95\x9A\xE2\x95\x90\xE2\x95\x9D\n\f"
       "na\xC3\xAFve \xE2\x9C\x93\n\x1A kept\n\f"},
      {"PKXARC -P C:\\WORK\\DATA.ARC BIN.DAT", std::string("\x00\x01\xC9\r\n\f", 6)},
  };
  // The third case names UTF.TXT before BOX.TXT and yet expects the box first: the text comes in
  // the order of the archive and not in that of the command.
  for (const Case& c : cases) {
    Ran r = cmd(c.line, env);
    EXPECT_EQ(r.status, 0) << c.line << ": " << r.err;
    EXPECT_EQ(read_file(root + "/spooled"), c.spooled) << c.line;
    EXPECT_EQ(read_file(root + "/args"), root + "/bin/lp|") << c.line;
  }
  // A member that is not there still prints the others, and says so.
  Ran r = cmd("PKXARC -P C:\\WORK\\DATA.ARC NONE.TXT UTF.TXT", env);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("NONE.TXT not found in C:\\WORK\\DATA.ARC"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(root + "/spooled"), "na\xC3\xAFve \xE2\x9C\x93\n\x1A kept\n\f");
  EXPECT_TRUE(fs::is_empty(root + "/tmp")) << "the work folder is removed";
}

TEST_F(ToolsTest, ListShowsTheHostFileWithThePager) {
  write("work/notes.txt", "some notes\n");
  fake_program("pager", "printf '%s|' \"$@\"\ncat \"$2\"\n");
  // PAGER may carry options. It is split at blanks, here two in a row, so -R becomes the first
  // argument and the host path the second, which is the one the script shows.
  Ran r = cmd("LIST C:\\WORK\\NOTES.TXT", {{"PAGER", root + "/bin/pager  -R"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "-R|" + host("work/notes.txt") + "|some notes\n");

  r = cmd("LIST C:\\WORK\\NONE.TXT", {{"PAGER", root + "/bin/pager"}});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("C:\\WORK\\NONE.TXT"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(root), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// Without PAGER (or with an empty one) the system's pager, else less.
TEST_F(ToolsTest, ListTakesPagerThenThePagerCommandThenLess) {
  write("work/notes.txt", "some notes\n");
  // A pager that names itself and shows the file or its standard input,
  // with the shell's builtins only (PATH may hold bin/ alone).
  auto pager_script = [](const char* name) {
    // With an argument, exec makes that file the shell's standard input; without one the input
    // stays as it was. The same loop then serves a pager given a file and one given text.
    return std::string("printf '") + name + "|'\n[ $# -gt 0 ] && exec < \"$1\"\n" +
           "while IFS= read -r l; do printf '%s\\n' \"$l\"; done\n";
  };
  fake_program("less", pager_script("less"));
  fake_program("mypager", pager_script("mypager"));
  // getenv gives null when PATH is not set, and a std::string must not be built from null.
  const char* inherited = std::getenv("PATH");
  const std::string bin_first = root + "/bin:" + (inherited ? inherited : "");
  // The host may have a pager command of its own. The cases that must get as far as less therefore
  // see nothing but bin.
  const std::string only_bin = root + "/bin";
  struct Case {
    const char* what;
    bool pager_command;
    std::map<std::string, std::string> env;
    const char* shown;
  } cases[] = {
      {"PAGER first", true, {{"PAGER", root + "/bin/mypager"}, {"PATH", bin_first}}, "mypager|some notes\n"},
      {"then pager", true, {{"PAGER", ""}, {"PATH", bin_first}}, "pager|some notes\n"},
      {"then less", false, {{"PAGER", ""}, {"PATH", only_bin}}, "less|some notes\n"},
      {"blank PAGER as none", false, {{"PAGER", "  "}, {"PATH", only_bin}}, "less|some notes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts without the pager command, or the one written for the second case would
    // still be found in the third, which expects less.
    fs::remove(root + "/bin/pager");
    if (c.pager_command) fake_program("pager", pager_script("pager"));
    Ran r = cmd("LIST C:\\WORK\\NOTES.TXT", c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.shown);
  }
}

TEST_F(ToolsTest, TheInterpreterFindsProgramsInAnyCaseAndReturnsTheirStatus) {
  fake_program("exit3", "echo \"$#:$1:$2\"\nexit 3\n");
  std::string path = root + "/bin:" + std::getenv("PATH");
  // The .EXE ending is ignored and the name is matched in any case, so the script exit3 runs. The
  // longer runs of blanks separate words without making empty ones, hence two arguments.
  Ran r = cmd("EXIT3.EXE  one   two", {{"PATH", path}});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "2:one:two\n");

  // A quoted run is one argument; a name in mixed case is found by reading
  // the folder; a folder named twice on PATH changes nothing.
  fs::copy_file(root + "/bin/exit3", root + "/bin/MixedCase");
  // Quotes keep the two blanks inside the first argument, and the doubled quotes in the second
  // give one each. The folder bin stands on this PATH three times, as path begins with it too.
  r = cmd("mixedcase \"one  two\" \"say \"\"hi\"\"\"", {{"PATH", root + "/bin:" + root + "/bin:" + path}});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "2:one  two:say \"hi\"\n");

  r = cmd("NOSUCH.COM x", {{"PATH", path}});
  // Standard error is compared as a whole, so nothing may stand before or after the DOS message.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Bad command or file name\n");
  // A word is a name, never a path or a shell command.
  r = cmd("/bin/echo hi");
  // /bin/echo is there on the usual host and would print hi. The empty output shows that a word
  // with a slash was not run.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

TEST_F(ToolsTest, BadArgumentsGiveTheUsage) {
  const std::string dir = MIVO_TOOLS_DIR;
  std::vector<std::vector<std::string>> calls = {
      {dir + "/mivo-cmd"},
      {dir + "/mivo-cmd", "/c"},
      {dir + "/mivo-cmd", "/k", "LIST X"},
      {dir + "/mivo-cmd", "/c", "LIST", "X"},
      {dir + "/pkarc", "-oct", "Q", "A.ARC", "B"},
      {dir + "/pkarc", "-oct", "A", "A.ARC"},
      {dir + "/pkarc", "-D", "A.ARC"},
      {dir + "/pkxarc", "-E", "A.ARC"},
      {dir + "/pkxarc", "-X", "A.ARC", "C:\\OUT"},
      {dir + "/pkxarc", "-Z", "A.ARC", "C:\\OUT"},
      {dir + "/list"},
      {dir + "/list", "A", "B"},
      {dir + "/list", "--raw"},
  };
  // The programs are started directly, so each gets exactly these arguments without a command line
  // being split first. For mivo-cmd the whole line after /c must be one argument, which is why
  // LIST and X apart are wrong.
  for (const auto& call : calls) {
    Ran r = run(call);
    EXPECT_NE(r.status, 0) << call.size();
    // A search with rfind from position 0 can match only at the very start, so the usage has to be
    // the first thing said.
    EXPECT_EQ(r.err.rfind("usage:", 0), 0u) << r.err;
  }
}

// A member header written by hand: stored, with its data.
std::string stored_member(const std::string& name, const std::string& data) {
  // The header takes 29 bytes: the mark 0x1A, method 2, 13 for the name, 4 for the packed size, 2
  // each for date, time and CRC, and 4 for the unpacked size. Stored data are not packed, so both
  // sizes are the same.
  std::string h = {0x1A, 0x02};
  std::string field = name;
  // Short names are filled up with NULs and longer ones cut. A name needs to stay within 12
  // characters to keep a closing NUL in the field.
  field.resize(13, '\0');
  h += field;
  auto le = [&](uint32_t v, int n) {
    // Numbers go out with the lowest byte first: 0x2821 is written as 21 28.
    for (int i = 0; i < n; ++i) h.push_back(static_cast<char>(v >> (8 * i)));
  };
  le(static_cast<uint32_t>(data.size()), 4);
  // The date is (year - 1980) * 512 + month * 32 + day, here 10240 + 32 + 1 = 10273 = 0x2821. In
  // the time the hour counts 2048 each, and 12 * 2048 = 0x6000.
  le(0x2821, 2);  // 1 Jan 2000
  le(0x6000, 2);  // 12:00
  uint16_t crc = 0;  // CRC-16 as the archivers compute it
  for (unsigned char c : data) {
    // The byte must be unsigned, since a negative char would also change the upper half of the
    // sum. 0xA001 is the polynomial 0x8005 with its bits reversed, as the shift runs towards the
    // low bit.
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  le(crc, 2);
  le(static_cast<uint32_t>(data.size()), 4);
  return h + data;
}

TEST_F(ToolsTest, MembersWhoseNamesLeaveTheDestinationAreRefused) {
  fs::create_directories(host("out/deep"));
  std::string bytes = stored_member("../EVIL", "evil\n") + stored_member("C:EVIL2", "evil\n") +
                      stored_member("GOOD.TXT", "good\n") + std::string("\x1A\x00", 2);
  std::ofstream(host("work/evil.arc"), std::ios::binary) << bytes;
  std::set<std::string> before = all_files();

  // The destination lies one folder deeper than out, so a file written for ../EVIL would land in
  // out, still below root, where all_files sees it.
  Ran r = cmd("PKXARC -E C:\\WORK\\EVIL.ARC C:\\OUT\\DEEP");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("../EVIL"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(host("out/deep/good.txt")), "good\n");
  std::set<std::string> after = all_files();
  // good.txt is the one path that may be new. It goes into the earlier set, which then serves for
  // the second command as well.
  before.insert(host("out/deep/good.txt"));
  EXPECT_EQ(after, before);

  // Asking for the member by name, in other letters, must not get it out either.
  r = cmd("PKXARC -X C:\\WORK\\EVIL.ARC C:\\OUT\\DEEP ../evil");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(all_files(), before);
}


TEST_F(ToolsTest, DeletingAMemberWithControlBytesNeverSendsThemToTheTerminal) {
  std::ofstream(host("work/odd.arc"), std::ios::binary)
      << stored_member("\x1B[2JODD", "odd\n") + stored_member("GOOD.TXT", "good\n") + std::string("\x1A\x00", 2);
  // Started directly, pkarc receives the escape bytes as they are. The first name differs from the
  // stored one only in the case of its letters and so chooses it; the second chooses none.
  Ran r = run({std::string(MIVO_TOOLS_DIR) + "/pkarc", "-D", "C:\\WORK\\ODD.ARC", "\x1B[2jodd", "\x1B]0;X\x07"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "Deleting file: \\x1B[2JODD\n");
  EXPECT_NE(r.err.find("\\x1B]0;X\\x07 not found in C:\\WORK\\ODD.ARC"), std::string::npos) << r.err;
  // The name that was not found comes from the command line and not from the archive, and it too
  // has to be shown with its control bytes spelled out.
  EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << r.err;
  EXPECT_EQ(lsar("work/odd.arc"), (std::vector<std::string>{"GOOD.TXT"}));
}

TEST_F(ToolsTest, ANameGivenInFullFindsTheFileThatTheFolderGivesIt) {
  write("work/a.txt", "low");
  write("work/A.TXT", "upper");  // first in byte order: the real name is its own
  write("work/longna~1.tex", "ab");
  write("work/Long Name.text", "longish");  // its alias steps past a real name
  write("work/b.c", "b");
  Ran r = cmd("PKARC -oct A C:\\OUT\\X.ARC C:\\WORK\\A.TXT C:\\WORK\\A~1.TXT C:\\WORK\\LONGNA~1.TEX "
              "C:\\WORK\\LONGNA~2.TEX C:\\WORK\\B.C");
  EXPECT_EQ(r.status, 0) << r.err;
  // The sizes tell which host file each name led to. A.TXT has the 5 bytes of the file really
  // called so, which leaves a.txt with the alias A~1.TXT and 3 bytes. LONGNA~1.TEX is a real name
  // with 2 bytes, so Long Name.text moves on to LONGNA~2.TEX with 7.
  EXPECT_EQ(sizes("out/x.arc"), (std::map<std::string, long>{
                                    {"A.TXT", 5}, {"A~1.TXT", 3}, {"LONGNA~1.TEX", 2}, {"LONGNA~2.TEX", 7}, {"B.C", 1}}));
}

// Sources are found as DOS finds files: a pattern passes over the archive
// itself, also behind a link, and what is no regular file; a name longer
// than 8.3 finds no file that it would match cut down.
TEST_F(ToolsTest, SourcesAreFoundAsDosFindsFiles) {
  write("work/a.txt", "aaa\n");
  // This is what ANAMETOOLONG.TXT would become if cut to eight letters.
  write("work/anametoo.txt", "cut\n");
  make_archive("PKARC -oct A C:\\WORK\\X.ARC C:\\WORK\\A.TXT");
  fs::create_symlink("x.arc", host("work/link.arc"));
  fs::create_symlink("gone", host("work/dangling.txt"));
  fs::create_directories(host("work/sub"));
  // The pattern meets six entries in the folder. The archive, the link to it, the link to nothing
  // and the folder sub are passed over without an error, which leaves the two text files.
  Ran r = cmd("PKARC -oct A C:\\WORK\\X.ARC C:\\WORK\\*.*");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sizes("work/x.arc"), (std::map<std::string, long>{{"A.TXT", 4}, {"ANAMETOO.TXT", 4}}));
  r = cmd("PKARC -oct A C:\\WORK\\X.ARC C:\\WORK\\ANAMETOOLONG.TXT");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("C:\\WORK\\ANAMETOOLONG.TXT"), std::string::npos) << r.err;
}

TEST_F(ToolsTest, MoveRemovesTheFilesItFoundThoughTheAliasesRenumber) {
  // Four long names in one folder: BACKUP~1 to BACKUP~4 in host order.
  for (int year = 2020; year <= 2023; ++year) write("work/backup-" + std::to_string(year) + ".arc", std::string(static_cast<size_t>(year - 2000), 'x'));
  // Once backup-2020.arc is gone, BACKUP~1 would mean the file of 2021 and BACKUP~2 that of 2022.
  // Looking the second name up again after the first removal would therefore delete a file that
  // was never archived. The files are 20 to 23 bytes long, so the sizes show which ones went in.
  Ran r = cmd("PKARC -oct M C:\\OUT\\X.ARC C:\\WORK\\BACKUP~1.ARC C:\\WORK\\BACKUP~2.ARC");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sizes("out/x.arc"), (std::map<std::string, long>{{"BACKUP~1.ARC", 20}, {"BACKUP~2.ARC", 21}}));
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(host("work"))) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"backup-2022.arc", "backup-2023.arc"}));
}

// An archive of members named as no DOS file could be.
void write_crafted(const std::string& path, const std::vector<std::string>& names) {
  std::string bytes;
  // Each member holds its own name as its text, so an extracted file tells which member it came
  // from.
  for (const std::string& n : names) bytes += stored_member(n, n + "\n");
  bytes += std::string("\x1A\x00", 2);
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(ToolsTest, DeleteTakesEachNameAsItStandsNeverAsAPattern) {
  write_crafted(host("work/lit.arc"), {"*.TXT", "A B.TXT", "A", "NOTE.TXT", "B?.TXT", "BX.TXT"});
  // Read as a pattern this would also take A B.TXT, NOTE.TXT, B?.TXT and BX.TXT. As a name it
  // takes only the member called *.TXT.
  Ran r = cmd("PKARC -D C:\\WORK\\LIT.ARC *.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lsar("work/lit.arc"), (std::vector<std::string>{"A B.TXT", "A", "NOTE.TXT", "B?.TXT", "BX.TXT"}));
  // The quotes make a b.txt a single name. BX.TXT would fit B?.TXT as a pattern and has to stay.
  r = cmd("PKARC -D C:\\WORK\\LIT.ARC \"a b.txt\" B?.TXT");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lsar("work/lit.arc"), (std::vector<std::string>{"A", "NOTE.TXT", "BX.TXT"}));
  // The members kept are the bytes they were.
  fs::create_directories(host("out/x"));
  r = cmd("PKXARC -E C:\\WORK\\LIT.ARC C:\\OUT\\X");
  EXPECT_EQ(read_file(host("out/x/note.txt")), "NOTE.TXT\n");
}

TEST_F(ToolsTest, AnArchiveBehindALinkIsChangedWhereItIsAndTheLinkStays) {
  write("work/a.txt", "aaa\n");
  write("work/b.txt", "bbb\n");
  make_archive("PKARC -oct A C:\\OUT\\DATA.ARC C:\\WORK\\A.TXT");
  fs::create_symlink("../out/data.arc", host("work/link.arc"));
  Ran r = cmd("PKARC -oct A C:\\WORK\\LINK.ARC C:\\WORK\\B.TXT");
  EXPECT_EQ(r.status, 0) << r.err;
  r = cmd("PKARC -D C:\\WORK\\LINK.ARC A.TXT");
  EXPECT_EQ(r.status, 0) << r.err;
  // Renaming a new archive over the name that was given would put a file in place of the link and
  // leave out/data.arc with its old member. These two checks catch both effects.
  EXPECT_TRUE(fs::is_symlink(host("work/link.arc")));
  EXPECT_EQ(lsar("out/data.arc"), (std::vector<std::string>{"B.TXT"}));
  // Nothing of the archiver's is left beside either.
  EXPECT_EQ(std::distance(fs::directory_iterator(host("out")), fs::directory_iterator()), 1);
}

TEST_F(ToolsTest, BothArchiversFindTheArchiveAlike) {
  write("work/a.txt", "aaa\n");
  // DATA has no extension, so the archive becomes data.arc, the file to which the link below
  // points.
  make_archive("PKARC -oct A C:\\OUT\\DATA C:\\WORK\\A.TXT");
  fs::create_symlink("../out/data.arc", host("work/link.arc"));
  fs::create_directories(host("x"));
  // ".ARC" added and the link followed, in extracting as in adding.
  Ran r = cmd("PKXARC -E C:\\WORK\\LINK C:\\X");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(host("x/a.txt")), "aaa\n");

  fs::create_directories(host("work/dir.arc"));
  // A folder that bears the archive's name is refused with one and the same message by both
  // programs, whether the operand has .ARC or gets it added.
  for (const char* line : {"PKXARC -E C:\\WORK\\DIR C:\\X", "PKXARC -P C:\\WORK\\DIR.ARC",
                           "PKARC -oct A C:\\WORK\\DIR C:\\WORK\\A.TXT", "PKARC -D C:\\WORK\\DIR A.TXT"}) {
    r = cmd(line);
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_NE(r.err.find("archive C:\\WORK\\DIR.ARC is not a file"), std::string::npos) << line << ": " << r.err;
  }
  for (const char* line : {"PKXARC -E C:\\NOWHERE\\DATA C:\\X", "PKARC -oct A C:\\NOWHERE\\DATA C:\\WORK\\A.TXT"}) {
    r = cmd(line);
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_NE(r.err.find("cannot reach archive C:\\NOWHERE\\DATA.ARC"), std::string::npos) << line << ": " << r.err;
  }
  // The folder must still be there, not replaced by a new archive.
  EXPECT_TRUE(fs::is_directory(host("work/dir.arc")));
}

TEST_F(ToolsTest, AReadOnlyArchiveIsNeverRewritten) {
  write("work/a.txt", "aaa\n");
  write("work/b.txt", "bbb\n");
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\A.TXT");
  make_unwritable(host("work/data.arc"));
  const std::string before = read_file(host("work/data.arc"));
  std::set<std::string> files = all_files();
  // Renaming a new file over the old one needs write permission only for the folder and would
  // succeed. The tool therefore has to look at the archive's own permission before it starts.
  for (const char* line : {"PKARC -D C:\\WORK\\DATA.ARC A.TXT", "PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\B.TXT",
                           "PKARC -oct M C:\\WORK\\DATA.ARC C:\\WORK\\B.TXT", "PKARC -oct U C:\\WORK\\DATA.ARC C:\\WORK\\B.TXT"}) {
    Ran r = cmd(line);
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_NE(r.err.find("C:\\WORK\\DATA.ARC is read-only"), std::string::npos) << line << ": " << r.err;
  }
  EXPECT_EQ(read_file(host("work/data.arc")), before);
  // b.txt is in this set, so a move that gave up on the archive but still removed its source would
  // show.
  EXPECT_EQ(all_files(), files);
}

TEST_F(ToolsTest, AFullDiskLeavesTheArchiveAndTheSourcesAsTheyWere) {
  write("work/a.txt", "aaa\n");
  // Bytes that do not pack, so that every archive of them outgrows the limit.
  const std::string noise = tools_test::noise(200000);
  write("work/big.bin", noise);
  make_archive("PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\A.TXT C:\\WORK\\BIG.BIN");
  write("work/new.bin", noise + "more");
  const std::string archive = read_file(host("work/data.arc"));
  std::set<std::string> files = all_files();
  // The limit plays the part of the full disk: 65536 bytes are too few for the 200000 bytes of
  // noise that each of these archives has to hold. Even deleting the small A.TXT means writing
  // BIG.BIN again.
  file_size_limit = 64 * 1024;
  for (const char* line : {"PKARC -oct A C:\\WORK\\DATA.ARC C:\\WORK\\NEW.BIN", "PKARC -oct M C:\\WORK\\DATA.ARC C:\\WORK\\NEW.BIN",
                           "PKARC -oct M C:\\WORK\\OTHER.ARC C:\\WORK\\NEW.BIN", "PKARC -D C:\\WORK\\DATA.ARC A.TXT"}) {
    Ran r = cmd(line);
    EXPECT_NE(r.status, 0) << line;
    // Comparing inside EXPECT_TRUE keeps the 200000 bytes out of the message when the check fails.
    EXPECT_TRUE(read_file(host("work/data.arc")) == archive) << line;
    EXPECT_TRUE(read_file(host("work/new.bin")) == noise + "more") << line;
    // This also covers OTHER.ARC, which must not come into being, and half-written copies beside
    // DATA.ARC.
    EXPECT_EQ(all_files(), files) << line;
  }
}

TEST_F(ToolsTest, ListGivesThePagerDosTextAsDosShowedIt) {
  // The pager notes its arguments and what it read on its standard input.
  fake_program("pager", "for a; do printf '%s|' \"$a\"; done > \"$ARGS_TO\"\ncat > \"$TEXT_TO\"\n");
  const std::string file = host("work/dos.txt");
  // Text that is converted reaches the pager on its standard input without an argument; a file
  // that is not converted is named by its host path, and the input is empty. The first four cases
  // are of the first kind, with the second cut at its Ctrl-Z. UTF-8 with LF ends, binary bytes and
  // --raw are of the other.
  struct Case {
    const char* line;
    std::string bytes;
    std::string args;   // "" when the text came on standard input
    std::string input;
  } cases[] = {
      {"LIST C:\\WORK\\DOS.TXT", "\xC9\xCD\xBB\r\n\xBA\x82\xBA\r\n\xC8\xCD\xBC\r\n\x1A", "",
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n\xE2\x95\x91\xC3\xA9\xE2\x95\x91\n\xE2\x95\x9A\xE2\x95\x90\xE2\x95\x9D\n"},
      {"LIST C:\\WORK\\DOS.TXT", "one\r\ntwo\x1Athree\r\n", "", "one\ntwo"},
      {"LIST C:\\WORK\\DOS.TXT", "tab\there\rlone CR \x9B\x9C\n", "", "tab\there\rlone CR \xC2\xA2\xC2\xA3\n"},
      {"LIST C:\\WORK\\DOS.TXT", "na\xC3\xAFve\r\n", "", "na\xC3\xAFve\n"},
      {"LIST C:\\WORK\\DOS.TXT", "na\xC3\xAFve \xE2\x9C\x93\n", file + "|", ""},
      {"LIST C:\\WORK\\DOS.TXT", std::string("\x00\x01\xC9\r\n", 5), file + "|", ""},
      {"LIST --raw C:\\WORK\\DOS.TXT", "\xC9\xCD\xBB\r\n", file + "|", ""},
  };
  for (const Case& c : cases) {
    write("work/dos.txt", c.bytes);
    // Without this a case in which the pager did not run would be judged by what the case before
    // it wrote.
    fs::remove(root + "/args");
    fs::remove(root + "/text");
    Ran r = cmd(c.line, {{"PAGER", root + "/bin/pager"}, {"ARGS_TO", root + "/args"}, {"TEXT_TO", root + "/text"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(root + "/args"), c.args) << c.bytes;
    EXPECT_EQ(read_file(root + "/text"), c.input) << c.bytes;
  }
}

}  // namespace
