/*
 * Runs the two extraction commands from the typed answer to the finished screen. A scripted answer
 * goes into the destination dialogue, a shell script named by COMSPEC logs each command line, and
 * the tests compare that log with what is left in the tags, on the screen and in the work folders.
 * The archive list, its tags and the log outlive a single command, so tests with several cases
 * reset what the next case depends on.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archiver/archive_ops.h"
#include "archiver/archive_steps.h"
#include "archiver/archiver_test_fixture.h"
#include "screen/line_input.h"
#include "screen/keyboard.h"

namespace {

// Opens the list of a four-member archive with the bar on README.TXT. The extraction helpers queue
// the answer first because the command reads it before it returns; an answer carries its own
// closing Enter or Esc, and a further key where a message waits for one.
class ExtractMembersTest : public ArchiverTest {
 protected:
  void SetUp() override {
    ArchiverTest::SetUp();
    write_arc(host_c("work/data.arc"), {"README.TXT", "A.TXT", "B.TXT", "C.TXT"});
    // A copy makes its work folder beside the target archive, so the folder of D:\ARCS\Y.ARC has
    // to exist.
    make_dir(host_d("arcs"));
    show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC");
    // Makes the script leave a file for each name given to PKXARC -R. The move takes what it finds
    // in the work folder, so without these files no PKARC line would follow. It comes after the
    // base SetUp, which unsets the variable.
    setenv("EXTRACT", "1", 1);
  }
  void extract_all(const char* answer) {
    keys(answer);
    extract_all_command(MemberTags);
  }
  void extract_selected(const char* answer) {
    keys(answer);
    extract_selected_command(MemberTags);
  }
};

// Enter alone takes the list directory as destination. E ignores the two tags in its command, then
// clears them and draws the list anew with the bar on the first entry.
TEST_F(ExtractMembersTest, AllOnTheDefault) {
  ListView.selected = 2;
  ListView.bar_row = 7;
  tag(MemberTags, {1, 3});
  extract_all("\r");
  EXPECT_EQ(commands(), std::vector<std::string>{"PKXARC -E C:\\WORK\\DATA.ARC C:\\WORK"});
  EXPECT_EQ(out, "\x1b[=3h");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(MemberTags.flags[i], 0);
  EXPECT_EQ(ShellState.tagged_count, 0);
  EXPECT_EQ(ListView.selected, 0);
  EXPECT_EQ(ListView.bar_row, 5);
  // A bar_row of 5 shows as screen row 6: the first entry has the bar's colour and the row below
  // it the plain one.
  EXPECT_EQ(text(6, 8, 10), "README.TXT");
  EXPECT_EQ(attr(6, 8), 0x4B);
  EXPECT_EQ(attr(7, 8), 0x03);
  EXPECT_STREQ(SourceSpec.c_str(), "C:\\WORK\\DATA.ARC");
  EXPECT_STREQ(ListDir.c_str(), "C:\\WORK");
}

TEST_F(ExtractMembersTest, HighlightedMemberToTheDestinationsOfTheAnswer) {
  // The destinations table, for the list directory C:\WORK.
  struct DestinationCase {
    // The keys as typed, with the Enter that ends them.
    const char* answer;
    std::vector<std::string> lines;
  };
  const std::vector<DestinationCase> cases = {
      {"\r", {"PKXARC -X C:\\WORK\\DATA.ARC C:\\WORK README.TXT"}},
      {"d:\\out\r", {"PKXARC -X C:\\WORK\\DATA.ARC D:\\OUT README.TXT"}},
      {"d:\\out\\\r", {"PKXARC -X C:\\WORK\\DATA.ARC D:\\OUT README.TXT"}},
      {"d:\r", {"PKXARC -X C:\\WORK\\DATA.ARC D: README.TXT"}},
      {"d:\\\r", {"PKXARC -X C:\\WORK\\DATA.ARC D: README.TXT"}},
      {"out\r", {"PKXARC -X C:\\WORK\\DATA.ARC C:\\WORK\\OUT README.TXT"}},
      {"x.arc\r",
       {"PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@* README.TXT", "PKARC -oct M C:\\WORK\\X.ARC C:\\WORK\\@*\\README.TXT"}},
      {"d:\\arcs\\y.arc\r",
       {"PKXARC -R C:\\WORK\\DATA.ARC D:\\ARCS\\@* README.TXT", "PKARC -oct M D:\\ARCS\\Y.ARC D:\\ARCS\\@*\\README.TXT"}},
  };
  for (const DestinationCase& c : cases) {
    SCOPED_TRACE(c.answer);
    // The script appends to the log, so the lines of the case before must go first.
    std::remove(log_path.c_str());
    std::string before = screen_dump();
    extract_selected(c.answer);
    EXPECT_EQ(commands(), c.lines);
    EXPECT_EQ(screen_dump(), before);  // a saving run puts the screen back
    EXPECT_STREQ(SourceSpec.c_str(), "C:\\WORK\\DATA.ARC");
    EXPECT_STREQ(ListDir.c_str(), "C:\\WORK");
  }
  EXPECT_TRUE(work_folders_in(host_c("work")).empty());
  EXPECT_TRUE(work_folders_in(host_d("arcs")).empty());
}

TEST_F(ExtractMembersTest, CopyIntoAnotherArchiveGoesThroughAtFolder) {
  // The script expands this pattern anew at each run and logs the command once for every folder
  // that matches. Equal logs therefore mean that exactly one work folder stood there during both
  // commands.
  setenv("WATCH", host_c("work/@*").c_str(), 1);
  extract_selected("new.arc\r");
  const std::vector<std::string> lines = {"PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@* README.TXT",
                                          "PKARC -oct M C:\\WORK\\NEW.ARC C:\\WORK\\@*\\README.TXT"};
  EXPECT_EQ(commands(), lines);
  EXPECT_EQ(watched(), lines);  // "@" was there while both ran
  EXPECT_TRUE(work_folders_in(host_c("work")).empty());
}

TEST_F(ExtractMembersTest, TaggedMembersStayTagged) {
  // The bar is on A.TXT, which is not tagged: once anything is tagged, the highlighted member is
  // not added to the command.
  ListView.selected = 1;
  tag(MemberTags, {0, 2, 3});
  extract_selected("d:\\out\r");
  EXPECT_EQ(commands(), std::vector<std::string>{"PKXARC -X C:\\WORK\\DATA.ARC D:\\OUT README.TXT B.TXT C.TXT"});
  EXPECT_EQ(ShellState.tagged_count, 3);
  EXPECT_EQ(MemberTags.flags[0] + MemberTags.flags[2] + MemberTags.flags[3], 3);
  EXPECT_EQ(ListView.selected, 1);

  std::remove(log_path.c_str());
  extract_selected("x.arc\r");
  // PKXARC gets the names in archive order, README.TXT first; PKARC gets them in the order they
  // are found in the folder, B.TXT first.
  EXPECT_EQ(commands(), (std::vector<std::string>{
                            "PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@* README.TXT B.TXT C.TXT",
                            // as the extraction left them in "@"
                            "PKARC -oct M C:\\WORK\\X.ARC C:\\WORK\\@*\\B.TXT C:\\WORK\\@*\\C.TXT C:\\WORK\\@*\\README.TXT"}));
  EXPECT_EQ(ShellState.tagged_count, 3);
}

TEST_F(ExtractMembersTest, IntoAnotherArchiveTheTargetChangesOnce) {
  // Twelve members whose paths do not fit one line: one PKARC takes the
  // whole work folder, so no stop between two batches can leave the target
  // with some of them. Three that fit one line go by name.
  std::vector<std::string> names;
  // Each path takes 30 characters with its blank: 16 for the folder, 1 for the backslash, 12 for
  // the name. Twelve of them after the 26 of the PKARC prefix make 386, far more than one line
  // holds.
  for (int i = 0; i < 12; ++i) names.push_back("MEMBER" + std::to_string(10 + i) + ".TXT");
  write_arc(host_c("work/data.arc"), names);
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC");
  tag(MemberTags, {4});
  std::string all;
  for (const std::string& n : names) all += n + " ";
  // E names no members on its line, so the script has to be told which files to leave.
  setenv("EXTRACT_ALL", all.c_str(), 1);
  setenv("WATCH", host_d("arcs/@*").c_str(), 1);
  extract_all("d:\\arcs\\y.arc\r");
  const std::vector<std::string> lines = {"PKXARC -R C:\\WORK\\DATA.ARC D:\\ARCS\\@*",
                                          "PKARC -oct M D:\\ARCS\\Y.ARC D:\\ARCS\\@*\\*.*"};
  EXPECT_EQ(commands(), lines);
  EXPECT_EQ(watched(), lines);
  EXPECT_TRUE(work_folders_in(host_d("arcs")).empty());
  for (int i = 0; i < 12; ++i) EXPECT_EQ(MemberTags.flags[i], 0);
  EXPECT_EQ(ShellState.tagged_count, 0);

  std::remove(log_path.c_str());
  // Three paths make 26 + 3 * 30 = 116 characters, which still fit, so the files go by name and
  // not by wildcard.
  tag(MemberTags, {0, 1, 2});
  extract_selected("d:\\arcs\\y.arc\r");
  EXPECT_EQ(commands(), (std::vector<std::string>{
                            "PKXARC -R C:\\WORK\\DATA.ARC D:\\ARCS\\@* MEMBER10.TXT MEMBER11.TXT MEMBER12.TXT",
                            "PKARC -oct M D:\\ARCS\\Y.ARC D:\\ARCS\\@*\\MEMBER10.TXT D:\\ARCS\\@*\\MEMBER11.TXT "
                            "D:\\ARCS\\@*\\MEMBER12.TXT"}));
}

TEST_F(ExtractMembersTest, MembersThatShareANameAreSaidToStandThereOnce) {
  // README.TXT, ReadMe.Txt and readme.txt are one DOS name, as are the two
  // DUP.TXT; the saying comes after the run, in the error style.
  write_arc(host_c("work/data.arc"), {"README.TXT", "DUP.TXT", "ReadMe.Txt", "NOTE.TXT", "DUP.TXT", "readme.txt"});
  struct Case {
    bool all;
    // Empty for E, and for X on the highlighted member.
    std::vector<int> tagged;
    const char* said;  // nullptr: nothing
  };
  // Only members of the same run count as sharing. Entries 0 and 2 are two of the three
  // README.TXT, so the message says 2, spelled as the first of them in the archive. Entries 0 and
  // 1 each have a namesake in the archive, but none that was extracted with them, so nothing is
  // said.
  const Case cases[] = {
      {true, {}, " * MEMBERS SHARE 2 NAMES: ONLY ONE OF EACH STANDS THERE * "},
      {false, {1, 3, 4}, " * 2 MEMBERS SHARE THE NAME DUP.TXT: ONLY ONE OF THEM STANDS THERE * "},
      {false, {0, 2, 3}, " * 2 MEMBERS SHARE THE NAME README.TXT: ONLY ONE OF THEM STANDS THERE * "},
      {false, {0, 1, 3}, nullptr},
      {false, {}, nullptr},  // the highlighted member alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said ? c.said : "nothing");
    show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC");
    for (int i : c.tagged) tag(MemberTags, {i});
    sound_reset_beep_count();
    if (c.all)
      extract_all("d:\\out\r");
    else
      extract_selected("d:\\out\r");
    EXPECT_EQ(sound_beep_count(), c.said ? 1 : 0);
    if (c.said) {
      // The row is put back after the message, so the text is read from the screen as it was at
      // the beep.
      EXPECT_EQ(message_seen(), c.said);
    }
    clear_tags(MemberTags);
  }
}

// The script leaves its files before it ends with the failing status, so the work folder is not
// empty here. They must be removed with the folder and never reach PKARC.
TEST_F(ExtractMembersTest, AnExtractionThatFailedPutsNothingIntoTheTarget) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("MEMBER" + std::to_string(10 + i) + ".TXT");
  write_arc(host_c("work/data.arc"), names);
  std::string all;
  for (const std::string& n : names) all += n + " ";
  setenv("EXTRACT_ALL", all.c_str(), 1);
  struct FailedCase {
    const char* status;  // of PKXARC -R: interrupted, or failed
    bool all;            // E, else X
    std::vector<int> tagged;
    std::vector<std::string> lines;
  };
  const std::vector<FailedCase> cases = {
      {"130", true, {}, {"PKXARC -R C:\\WORK\\DATA.ARC D:\\ARCS\\@*"}},
      {"1", false, {}, {"PKXARC -R C:\\WORK\\DATA.ARC D:\\ARCS\\@* MEMBER10.TXT"}},
      // The batches after the one that failed do not run.
      {"130", false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       {"PKXARC -R C:\\WORK\\DATA.ARC D:\\ARCS\\@* MEMBER10.TXT MEMBER11.TXT MEMBER12.TXT MEMBER13.TXT MEMBER14.TXT"}},
  };
  for (const FailedCase& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    std::remove(log_path.c_str());
    show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC");
    for (int i : c.tagged) {
      MemberTags.flags[i] = 1;
      ++ShellState.tagged_count;
    }
    setenv("R_STATUS", c.status, 1);
    // Without this the second case could pass on old output, since "status 1" is also the
    // beginning of the first case's "status 130".
    out.clear();
    // The answer, and the key that leaves the message of the status.
    if (c.all)
      extract_all("d:\\arcs\\y.arc\rk");
    else
      extract_selected("d:\\arcs\\y.arc\rk");
    EXPECT_EQ(commands(), c.lines);
    EXPECT_NE(out.find(std::string("The command ended with status ") + c.status), std::string::npos);
    EXPECT_TRUE(work_folders_in(host_d("arcs")).empty());
    EXPECT_FALSE(exists(host_d("arcs/y.arc")));
    // X leaves the tags set, and the next case counts its own from zero.
    clear_tags(MemberTags);
  }
}

// Esc is tried after some typing and at once, for both commands. Nothing runs, no mode sequence is
// written, and the tag and the screen stay as they were.
TEST_F(ExtractMembersTest, EscChangesNothing) {
  tag(MemberTags, {1});
  std::string before = screen_dump();
  for (const char* answer : {"d:\\out\x1b", "\x1b"}) {
    SCOPED_TRACE(answer);
    extract_selected(answer);
    keys(answer);
    extract_all_command(MemberTags);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(out, "");
    EXPECT_EQ(screen_dump(), before);
    EXPECT_EQ(ShellState.tagged_count, 1);
    EXPECT_EQ(MemberTags.flags[1], 1);
  }
}

// A folder called just "@" is not a work folder of this run: the copy makes one under another
// name, and neither uses nor removes the old one.
TEST_F(ExtractMembersTest, CopyBesideAStaleAtGoesOn) {
  write_file(host_c("work/@/left.txt"), "left");
  extract_selected("new.arc\r");
  EXPECT_EQ(commands(), (std::vector<std::string>{"PKXARC -R C:\\WORK\\DATA.ARC C:\\WORK\\@* README.TXT",
                                                  "PKARC -oct M C:\\WORK\\NEW.ARC C:\\WORK\\@*\\README.TXT"}));
  EXPECT_EQ(read_file(host_c("work/@/left.txt")), "left");
  EXPECT_TRUE(work_folders_in(host_c("work")).empty());
}

// No keys are queued, so the dialogue's first read throws KeyScriptEnded and leaves the window
// open for its cells to be checked.
TEST_F(ExtractMembersTest, TitlesOfEAndX) {
  struct TitleCase {
    Extraction which;
    bool tagged;
    std::string title;
  };
  const std::vector<TitleCase> cases = {
      {Extraction::All, false, " EXTRACT ALL FILES FROM ARCHIVE DATA.ARC "},
      {Extraction::Selected, false, " EXTRACT FILE A.TXT FROM ARCHIVE DATA.ARC "},
      {Extraction::Selected, true, " EXTRACT THE TAGGED FILES FROM ARCHIVE DATA.ARC "},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.title);
    // Drops the window that the exception of the case before left open.
    wn_reset();
    show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC", 1);
    if (c.tagged) tag(MemberTags, {2});
    if (c.which == Extraction::All)
      EXPECT_THROW(extract_all_command(MemberTags), KeyScriptEnded);
    else
      EXPECT_THROW(extract_selected_command(MemberTags), KeyScriptEnded);
    // The title is centred over 65 columns from screen column 7. With 41 characters it starts at 7
    // + 12 = 19, with 42 at 7 + 11 = 18, the odd blank going to the right.
    expect_cells(3, 7 + (65 - static_cast<int>(c.title.size())) / 2, c.title, rep('T', c.title.size()));
  }
}

TEST_F(ExtractMembersTest, DialogueToTheCell) {
  EXPECT_THROW(extract_all_command(MemberTags), KeyScriptEnded);
  // Window rows 0-11 are screen rows 3-14, columns 0-64 screen 7-71.
  const std::string title = " EXTRACT ALL FILES FROM ARCHIVE DATA.ARC ";  // 41: column 12
  // Both helpers fill the whole width of 65, so that stray text or colour beside the wording fails
  // too.
  auto line = [](size_t at, const std::string& s) { return rep(' ', at) + s + rep(' ', 65 - at - s.size()); };
  auto codes = [](size_t at, size_t n, char code) { return rep('c', at) + rep(code, n) + rep('c', 65 - at - n); };
  expect_cells(3, 7, line(12, title), codes(12, title.size(), 'T'));
  expect_cells(4, 7, rep(' ', 65), rep('c', 65));
  expect_cells(5, 7, line(4, "DESTINATION OPTIONS:"), codes(4, 20, 'C'));
  expect_cells(6, 7, line(4, "Press <cr> to accept the default shown below, or"), rep('c', 65));
  expect_cells(7, 7, line(4, "Provide a new destination [d:]\\path, or"), rep('c', 65));
  expect_cells(8, 7, line(4, "Copy into another archive. (ENTER [d:][\\path\\]FILENAME.ARC)"), rep('c', 65));
  expect_cells(9, 7, rep(' ', 65), rep('c', 65));
  // The box is 43 wide, 41 inside and two borders, which leaves 11 columns on either side.
  expect_cells(10, 7, line(11, box_top()), codes(11, 43, 'r'));
  // The field begins on the blank after the mark.
  expect_cells(11, 7, line(11, box_middle(">C:\\WORK")),
               rep('c', 11) + "r" + rep('Y', 8) + rep('r', 34) + rep('c', 11));
  expect_cells(12, 7, line(11, box_bottom()), codes(11, 43, 'r'));
  expect_cells(13, 7, rep(' ', 65), rep('c', 65));
  expect_cells(14, 7, line(16, "Press ESC to cancel this process"), codes(16, 32, 'C'));
  // The frame lies one cell outside the window's own area, so its corners are at 2, 6 and 15, 72.
  EXPECT_EQ(attr(2, 6), 0x09);
  EXPECT_EQ(attr(15, 72), 0x09);
  // Window row 8, column 13 is screen row 3 + 8 = 11, column 7 + 13 = 20: the cursor waits on the
  // first letter of the default.
  EXPECT_EQ(Video.cursor_row, 11);
  EXPECT_EQ(Video.cursor_col, 20);
}

}  // namespace
