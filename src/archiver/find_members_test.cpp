/*
 * Checks the search from three sides: the wildcard rules by tables, the match list by typed keys
 * and the cells of the screen, and the command line by its output and exit status. The fixture
 * writes small archives into host folders that the code sees as DOS drives. In the screen tests
 * the keys are queued before find_members is called, and record_open notes in the global opened
 * what the list asked to open, so SetUp has to clear it.
 */
#include "archiver/find_members.h"

#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archiver/archiver_test_fixture.h"
#include "screen/direct.h"
#include "screen/keyboard.h"
#include "screen/sound.h"

namespace {

// The refused ones fail for different reasons: no text, a folder or drive character, a base of
// nine, an extension of four, a second dot, an empty base. A lone star passes, as an extension is
// not required.
TEST(MemberPattern, TakesANameAndExtensionOfDosSize) {
  struct Case {
    const char* typed;
    const char* pattern;  // nullptr: refused
  };
  const Case cases[] = {
      {"cpkerm.*", "CPKERM.*"}, {"*.*", "*.*"},       {"*", "*"},          {"?.TXT", "?.TXT"},
      {"", nullptr},            {"A\\B.TXT", nullptr}, {"C:X.TXT", nullptr}, {"D/X", nullptr},
      {"NINECHARS.TXT", nullptr}, {"A.TEXT", nullptr}, {"A.B.C", nullptr},   {".TXT", nullptr},
  };
  for (const Case& c : cases) {
    FixedText<13> pattern;
    EXPECT_EQ(member_pattern(c.typed, &pattern), c.pattern != nullptr) << c.typed;
    if (c.pattern != nullptr) {
      EXPECT_STREQ(pattern.c_str(), c.pattern);
    }
  }
}

TEST(MemberMatches, AsDosMatchesANameInAnyCaseOfTheStoredOne) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"CPKERM.*", "CPKERM.DOC", true}, {"CPKERM.*", "cpkerm.doc", true}, {"CPKERM.*", "CPKERM", true},
      {"CPKERM.*", "CPKERMIT.DOC", false}, {"*", "README", true},         {"*", "README.TXT", false},
      {"*.*", "README.TXT", true},      {"?.TXT", "A.TXT", true},         {"?.TXT", "AB.TXT", false},
      {"*.C", "X.COM", false},          {"*.C??", "X.COM", true},         {"README", "README", true},
  };
  for (const Case& c : cases) EXPECT_EQ(member_matches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

// Where the match list asks the shell to open an archive.
std::vector<std::pair<std::string, int>> opened;
// Takes the place of the shell's open action. The index it records counts from 0, as the match
// list hands it over.
void record_open(const char* archive, int32_t member) {
  opened.push_back({archive, member});
  // The archive's loop draws its own screen over the match list.
  screen_clear(3);
}
void no_quit() { FAIL() << "Alt-X is not pressed here"; }

class FindMembersTest : public ArchiverTest {
 protected:
  void SetUp() override {
    ArchiverTest::SetUp();
    opened.clear();
    sound_quiet(true);
    // With cpkerm.* the five archives give four matches: the second member here, none in B.ARC,
    // both members of C.ARC and the one in D.ARK.
    write_arc(host_c("work/a.arc"), {"ALPHA.TXT", "CPKERM.DOC", "BETA.TXT"});
    write_arc(host_c("work/b.arc"), {"BETA.TXT"});
    write_arc(host_c("work/c.arc"), {"CPKERM.HLP", "cpkerm.ini"});
    write_file(host_c("work/cpkerm.doc"), "an ordinary file that is called alike\n");
    // An archive under another extension counts; a name of .ARC that is
    // none does not.
    write_arc(host_c("work/d.ark"), {"CPKERM.TXT"});
    write_file(host_c("work/e.arc"), "no archive in here");
  }
  // The answer typed, then the keys of the match list: a scan code, or
  // Enter and Esc.
  bool find(const char* typed, std::initializer_list<int> then = {}) {
    // Everything is queued first, because find_members does not return until its list is left. The
    // last key in then should therefore be Esc when matches are expected.
    keys(typed);
    for (int k : then) {
      if (k == '\r' || k == 27)
        key(k);
      else
        ext(k);
    }
    return find_members(FileTags, {record_open, no_quit});
  }
  // Row and column count from 1 here and from 0 in the code drawn, so column 8 is kTextCol. The 57
  // characters are the columns 12, 12, 7, 9 and 5 with four gaps of 3.
  std::string list_row(int i) const { return text(6 + i, 8, 57); }
};

// The second Up is one more than needed: the bar is on the first match already and must stay
// there, so that Enter opens A.ARC.
TEST_F(FindMembersTest, ListsTheMatchesOfEveryListedArchiveAndOpensOne) {
  show_file_list("C:\\WORK", "C:\\WORK\\*.*");
  // The wildcard, the list; Down, Enter opens C.ARC at its first member,
  // Up and Enter A.ARC at its second; Esc leaves.
  EXPECT_TRUE(find("cpkerm.*\r", {kScanDown, '\r', kScanUp, kScanUp, '\r', 27}));
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, int>>{
                        {"C:\\WORK\\C.ARC", 0}, {"C:\\WORK\\A.ARC", 1}}));
}

TEST_F(FindMembersTest, TheMatchListInTheLookOfTheListScreens) {
  show_file_list("C:\\WORK", "C:\\WORK\\*.*");
  keys("cpkerm.*\r");
  // The script holds no Esc, so the list asks for a key that is not there and KeyScriptEnded is
  // thrown. That leaves the match list on the screen, where the checks below can read it.
  try {
    find_members(FileTags, {record_open, no_quit});
  } catch (const KeyScriptEnded&) {
  }
  EXPECT_EQ(text(1, 27, 25), "MEMBERS FOUND IN ARCHIVES");
  EXPECT_EQ(text(2, 1, 14), "Find: CPKERM.*");
  EXPECT_EQ(text(2, 58, 14), "QTY FOUND: 4  ");
  EXPECT_EQ(text(4, 10, 7), "Archive");
  // B.ARC has no match and so no row, and the names keep the case they are stored in.
  EXPECT_EQ(list_row(0), "A.ARC          CPKERM.DOC          19    5 Mar 88   12:34");
  EXPECT_EQ(list_row(1), "C.ARC          CPKERM.HLP          19    5 Mar 88   12:34");
  EXPECT_EQ(list_row(2), "C.ARC          cpkerm.ini          19    5 Mar 88   12:34");
  EXPECT_EQ(list_row(3), "D.ARK          CPKERM.TXT          19    5 Mar 88   12:34");
  // The fifth row of the list, past the four matches, must be blank.
  EXPECT_EQ(text(10, 8, 10), std::string(10, ' '));
  // The bar starts on the first match; the second row has the plain colour.
  EXPECT_EQ(attr(6, 8), 0x4B);
  EXPECT_EQ(attr(7, 8), 0x03);
  EXPECT_EQ(text(24, 37, 14), "ENTER--Open th");
}

TEST_F(FindMembersTest, OnlyTheTaggedArchivesWhenSomeAreTagged) {
  show_file_list("C:\\WORK", "C:\\WORK\\*.*");
  tag(FileTags, {2});  // C.ARC
  // End goes to the last match, the second member of C.ARC. Had the untagged archives been
  // searched too, it would be the one in D.ARK.
  EXPECT_TRUE(find("cpkerm.*\r", {kScanEnd, '\r', 27}));
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, int>>{{"C:\\WORK\\C.ARC", 1}}));
}

// Forty members, M100.TXT to M139.TXT, are more than a page holds. End puts the bar on index 39
// and the page at 22; PgUp takes the bar to 39 - 17 = 22, which is still on the page. So nothing
// scrolls, and the bottom row must go on showing M139.
TEST_F(FindMembersTest, ScrollsThroughManyMatches) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    // In steps: GCC 12 at -O3 misreads a + of three strings as an overlap.
    std::string name = "M";
    name += std::to_string(100 + i);
    name += ".TXT";
    names.push_back(name);
  }
  write_arc(host_c("work/many.arc"), names);
  show_file_list("C:\\WORK", "C:\\WORK\\MANY.ARC");
  // End, then PgUp: the bar 17 up from the last.
  EXPECT_TRUE(find("m*.txt\r", {kScanEnd, kScanPgUp, '\r', 27}));
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, int>>{{"C:\\WORK\\MANY.ARC", 22}}));
  EXPECT_EQ(text(23, 8, 20), "MANY.ARC       M139.");
}

TEST_F(FindMembersTest, NothingFoundRefusedOrStoppedIsSaid) {
  struct Case {
    const char* typed;
    const char* said;
  };
  // In the last case Esc is queued right behind Enter, so the search sees it before the first
  // archive. The pattern would match every member, which shows that the empty result comes from
  // the stop.
  const Case cases[] = {
      {"zz.*\r", " * NO MEMBER MATCHES ZZ.* * "},
      {"a\\b\r", " * NOT A FILENAME OR WILDCARD * "},
      // Esc while the archives are looked into stops it.
      {"*.*\r\x1b", " * STOPPED: NO MEMBER MATCHED *.* SO FAR * "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    show_file_list("C:\\WORK", "C:\\WORK\\*.*");
    EXPECT_FALSE(find(c.typed));
    EXPECT_EQ(message_seen(), c.said);
    // No key may be left over: an Esc that the search did not take would reach the file list next.
    EXPECT_EQ(keyboard_pending(), 0);
  }
  EXPECT_TRUE(opened.empty());
}

// Esc comes after part of a pattern was typed, and the screen under the prompt window must come
// back cell for cell.
TEST_F(FindMembersTest, EscAtThePromptChangesNothing) {
  show_file_list("C:\\WORK", "C:\\WORK\\*.*");
  const std::string before = screen_dump();
  EXPECT_FALSE(find("cpk\x1b"));
  EXPECT_EQ(screen_dump(), before);
}

// mivo --find, with standard output read back.
class FindCommandTest : public ArchiverTest {
 protected:
  // args is taken by value because argv points into its strings: they must be writable and stay in
  // place during the call.
  int run(std::vector<std::string> args, std::string* printed, std::string* said = nullptr) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // Text still in the buffers belongs to the old outputs; flushed later, it would land in the
    // files.
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string out_file = root + "/stdout.txt";
    const std::string err_file = root + "/stderr.txt";
    int saved_out = dup(1);
    int saved_err = dup(2);
    FILE* o = std::fopen(out_file.c_str(), "w");
    FILE* e = std::fopen(err_file.c_str(), "w");
    // Descriptors 1 and 2 themselves are redirected, so printf and fprintf in the tested code need
    // no change.
    dup2(fileno(o), 1);
    dup2(fileno(e), 2);
    int status = find_members_main(static_cast<int>(argv.size()), argv.data());
    // Flushed before the descriptors are put back, or the end of the output would miss the files.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    std::fclose(o);
    std::fclose(e);
    *printed = read_file(out_file);
    if (said != nullptr) *said = read_file(err_file);
    return status;
  }
};

TEST_F(FindCommandTest, PrintsEachMatchWithItsArchiveAndSaysByItsStatus) {
  write_arc(host_c("arcs/a.arc"), {"ALPHA.TXT", "CPKERM.DOC"});
  write_arc(host_c("arcs/sub/b.arc"), {"CPKERM.HLP"});
  write_arc(host_c("arcs/c.ark"), {"CPKERM.TXT"});
  write_file(host_c("arcs/notes.txt"), "no archive\n");
  const std::string arcs = host_c("arcs");
  std::string printed;
  // The folder is not searched downwards: SUB's archive is printed once, because it is named
  // itself. The text file in the folder draws no complaint and leaves the status at 0.
  EXPECT_EQ(run({"cpkerm.*", arcs, host_c("arcs/sub/b.arc")}, &printed), 0);
  EXPECT_EQ(printed, arcs + "/a.arc\tCPKERM.DOC\t19\t1988-03-05 12:34\n" +  //
                         arcs + "/c.ark\tCPKERM.TXT\t19\t1988-03-05 12:34\n" +  //
                         arcs + "/sub/b.arc\tCPKERM.HLP\t19\t1988-03-05 12:34\n");
  EXPECT_EQ(run({"zz.*", arcs}, &printed), 1);
  EXPECT_EQ(printed, "");
  // A pattern without a path is a usage error, and so is a refused pattern.
  EXPECT_EQ(run({"cpkerm.*"}, &printed), 2);
  EXPECT_EQ(run({"a\\b", arcs}, &printed), 2);
  // A path that is not there is an error even when another matched.
  std::string said;
  EXPECT_EQ(run({"cpkerm.*", arcs, host_c("nothere")}, &printed, &said), 2);
  EXPECT_NE(printed.find("CPKERM.DOC"), std::string::npos);
  EXPECT_EQ(said, "mivo: " + host_c("nothere") + ": no such file or folder\n");
}

TEST_F(FindCommandTest, ADamagedArchiveGivesItsMatchesAndSaysWhatIsWrong) {
  std::string cut = arc_bytes({{"CPKERM.DOC", "the whole text"}, {"CPKERM.HLP", "a text cut short"}});
  // Takes the last bytes away, so that the second member's header is whole but its data is not. It
  // is still listed, with the 16 bytes its header gives as length.
  cut.resize(cut.size() - 8);
  write_file(host_c("cut.arc"), cut);
  // A header of 29 bytes and the 4 of the text make 33, so the X's stand where the next header
  // should begin, and 33 is the offset reported.
  write_file(host_c("bad.arc"), arc_bytes({{"CPKERM.DOC", "text"}}).substr(0, 33) + "XXXX");
  std::string printed, said;
  // Damage alone does not change the status: something matched and both files could be read, so it
  // is 0.
  EXPECT_EQ(run({"cpkerm.*", host_c("cut.arc"), host_c("bad.arc")}, &printed, &said), 0);
  EXPECT_EQ(printed, host_c("cut.arc") + "\tCPKERM.DOC\t14\t1988-03-05 12:34\n" + host_c("cut.arc") +
                         "\tCPKERM.HLP\t16\t1988-03-05 12:34\n" + host_c("bad.arc") + "\tCPKERM.DOC\t4\t1988-03-05 12:34\n");
  EXPECT_EQ(said, "mivo: " + host_c("cut.arc") + ": damaged: member 2 (CPKERM.HLP) is cut short\n" + "mivo: " +
                      host_c("bad.arc") + ": damaged: no member header at offset 33; nothing after it was searched\n");
}

}  // namespace
