/*
 * Drives archive_listed_files with scripted keys and checks the PKARC command lines that are
 * logged. A test lists a folder, queues the keys the prompt will read, calls the command, and then
 * compares the log, the list state and the screen cells. Keys must be queued before the call; when
 * the script runs out, KeyScriptEnded is thrown out of the prompt, and the layout tests use this
 * to look at a window that is still open. The last test changes the folder between listing and
 * command.
 */
#include <string>
#include <vector>

#include "archiver/archive_ops.h"
#include "archiver/archiver_test_fixture.h"
#include "dos/find.h"
#include "dos/names.h"
#include "screen/keyboard.h"
#include "screen/sound.h"

namespace {

class ArchiveListedFilesTest : public ArchiverTest {
 protected:
  void SetUp() override {
    ArchiverTest::SetUp();
    for (const char* f : {"bar.c", "foo.c", "zed.c"}) write_file(host_c(std::string("work/") + f), "x");
  }
};

TEST_F(ArchiveListedFilesTest, HighlightedFileGoesIntoTheTypedArchive) {
  show_file_list("C:\\WORK", "C:\\WORK\\*.*", 1);  // FOO.C
  keys("new.arc\r");
  archive_listed_files(FileTags, 'U');
  EXPECT_EQ(commands(), std::vector<std::string>{"PKARC -oct U C:\\WORK\\NEW.ARC C:\\WORK\\FOO.C"});
  EXPECT_EQ(out, "\x1b[=3h");
  // The list is read again with the bar on the first entry.
  EXPECT_STREQ(SourceSpec.c_str(), "C:\\WORK\\*.*");
  EXPECT_STREQ(ListDir.c_str(), "C:\\WORK");
  EXPECT_EQ(ListView.selected, 0);
  // The first entry has bar_row 5 when top is 0. The cell checks look one row lower, at 6, because
  // the window's rows start at screen row 1.
  EXPECT_EQ(ListView.bar_row, 5);
  EXPECT_EQ(ListView.top, 0);
  EXPECT_EQ(text(6, 18, 5), "BAR.C");
  EXPECT_EQ(attr(6, 18), 0x4B);
  EXPECT_EQ(attr(7, 18), 0x03);
}

TEST_F(ArchiveListedFilesTest, BarFarDownTheListComesBackToTheTop) {
  // The 25 names run from F10.C to F34.C and sort between BAR.C and FOO.C, so F10.C is entry 1 and
  // F31.C is entry 22.
  for (int i = 0; i < 25; ++i) write_file(host_c("work/f" + std::to_string(10 + i) + ".c"), "x");
  show_file_list("C:\\WORK", "C:\\WORK\\*.*", 0);
  ListView.top = 10;  // scrolled: F31.C on row 17
  ListView.selected = 22;
  // 5 + (22 - 10) = 17: top, selected and bar_row are set by hand here and have to agree.
  ListView.bar_row = 17;
  keys("new.arc\r");
  archive_listed_files(FileTags, 'A');
  EXPECT_EQ(commands(), std::vector<std::string>{"PKARC -oct A C:\\WORK\\NEW.ARC C:\\WORK\\F31.C"});
  EXPECT_EQ(ListView.top, 0);
  EXPECT_EQ(ListView.selected, 0);
  EXPECT_EQ(ListView.bar_row, 5);
  EXPECT_EQ(text(6, 18, 5), "BAR.C");
  EXPECT_EQ(attr(6, 18), 0x4B);
}

TEST_F(ArchiveListedFilesTest, BothRootFormsGiveOneBackslash) {
  write_file(host_c("foo.c"), "x");
  for (const char* root_form : {"C:\\", "C:"}) {
    SCOPED_TRACE(root_form);
    std::remove(log_path.c_str());
    show_file_list(root_form, "C:\\*.*", 0);
    keys("x.arc\r");
    archive_listed_files(FileTags, 'A');
    EXPECT_EQ(commands(), std::vector<std::string>{"PKARC -oct A C:\\X.ARC C:\\FOO.C"});
  }
}

TEST_F(ArchiveListedFilesTest, TaggedFilesGoInListOrderAndTagsAreCleared) {
  write_file(host_c("work/deep.c"), "x");
  show_file_list("C:\\WORK", "C:\\WORK\\*.C", 3);  // BAR FOO ZED and DEEP, sorted
  // The order of tagging, 3 then 0 then 1, must not show in the command: the files go out as BAR,
  // DEEP, ZED, and the untagged FOO.C (entry 2) stays out.
  tag(FileTags, {3, 0, 1});
  keys("new.arc\r");
  archive_listed_files(FileTags, 'A');
  EXPECT_EQ(commands(), std::vector<std::string>{
                            "PKARC -oct A C:\\WORK\\NEW.ARC C:\\WORK\\BAR.C C:\\WORK\\DEEP.C C:\\WORK\\ZED.C"});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(FileTags.flags[i], 0);
  EXPECT_EQ(ShellState.tagged_count, 0);
  EXPECT_EQ(text(1, 77, 3), "   ");  // no tag mark
  EXPECT_EQ(ListView.selected, 0);
}

TEST_F(ArchiveListedFilesTest, WildcardListDirIsCutToItsDrive) {
  write_file(host_c("foo.c"), "x");
  show_file_list("C:\\*", "C:\\*.C", 0);
  keys("x.arc\r");
  archive_listed_files(FileTags, 'M');
  // The answer is resolved against ListDir before the cut, so the archive path keeps the wildcard
  // part while the file path starts at the bare drive.
  EXPECT_EQ(commands(), std::vector<std::string>{"PKARC -oct M C:\\*\\X.ARC C:\\FOO.C"});
  EXPECT_STREQ(ListDir.c_str(), "C:");
}

TEST_F(ArchiveListedFilesTest, EscOrEmptyAnswerChangesNothing) {
  for (const char* answer : {"new.arc\x1b", "\r"}) {
    SCOPED_TRACE(answer);
    show_file_list("C:\\WORK", "C:\\WORK\\*.*", 2);
    FileTags = {};
    ShellState.tagged_count = 0;
    tag(FileTags, {0, 2});
    std::string before = screen_dump();
    ListViewFields view = ListView;
    keys(answer);
    archive_listed_files(FileTags, 'A');
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(out, "");
    EXPECT_EQ(screen_dump(), before);
    EXPECT_EQ(ListView.selected, view.selected);
    EXPECT_EQ(ListView.bar_row, view.bar_row);
    EXPECT_EQ(FileTags.flags[0], 1);
    EXPECT_EQ(FileTags.flags[2], 1);
    EXPECT_EQ(ShellState.tagged_count, 2);
    EXPECT_STREQ(SourceSpec.c_str(), "C:\\WORK\\*.*");
  }
}

TEST_F(ArchiveListedFilesTest, AnswerThatDoesNotFitRunsNothing) {
  show_file_list("C:\\WORK", "C:\\WORK\\*.*", 1);
  // Grows by 9 characters a turn from 2: seven turns give 65, the eighth 74, which is the size
  // asserted below.
  std::string deep = "c:";
  while (deep.size() < 70) deep += "\\abcdefgh";
  EXPECT_TRUE(ListDir.assign(("C:" + std::string(deep.begin() + 2, deep.end())).c_str()));
  upper_case_dos(&ListDir);
  ASSERT_EQ(ListDir.size(), 74u);
  keys("y.arc\r");  // 80 characters with the list directory
  archive_listed_files(FileTags, 'A');
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(out, "");
  // One beep from refuse_path: 74 + 1 for the backslash + 5 for Y.ARC does not fit a path, and the
  // command stops before a run or a new list.
  EXPECT_EQ(sound_beep_count(), 1);
  EXPECT_STREQ(SourceSpec.c_str(), "C:\\WORK\\*.*");
}

TEST_F(ArchiveListedFilesTest, TitlesByLetterAndTags) {
  struct TitleCase {
    char letter;
    bool tagged;
    std::string title;
  };
  const std::vector<TitleCase> cases = {
      {'A', false, " Add FOO.C to an Archive "},
      {'A', true, " Add the TAGGED files to an Archive "},
      {'F', false, " Freshen an Archive with FOO.C "},
      {'F', true, " Freshen an Archive with the TAGGED files "},
      {'M', false, " Move FOO.C to an Archive "},
      {'M', true, " Move the TAGGED files to an Archive "},
      {'U', false, " Update an Archive with FOO.C "},
      {'U', true, " Update an Archive with the TAGGED files "},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.title);
    // The previous round left its prompt by exception, with the window still open, so the windows
    // are reset before the next list is drawn.
    wn_reset();
    show_file_list("C:\\WORK", "C:\\WORK\\*.*", 1);
    // Only the count is set, no flag: the title looks at tagged_count alone, and the script ends
    // before tags are used.
    ShellState.tagged_count = c.tagged ? 1 : 0;
    EXPECT_THROW(archive_listed_files(FileTags, c.letter), KeyScriptEnded);
    // Same centring as ask_in_prompt_window: 25 characters give t = (58 - 25) / 2 = 16, and the
    // text starts at 16 / 2 + 1 = 9, which is screen column 20.
    int t = (58 - static_cast<int>(c.title.size())) / 2;
    expect_cells(3, 11 + t, c.title, rep('T', c.title.size()));
    EXPECT_EQ(text(5, 11 + t / 2 + 1, 9), "Enter the");
  }
}

TEST_F(ArchiveListedFilesTest, PromptToTheCell) {
  show_file_list("C:\\WORK", "C:\\WORK\\*.*", 1);
  EXPECT_THROW(archive_listed_files(FileTags, 'A'), KeyScriptEnded);
  // Window rows 0-10 are screen rows 3-13, columns 0-57 screen 11-68;
  // title " Add FOO.C to an Archive " at t 16, texts at k + 1 = 9.
  const std::string title = " Add FOO.C to an Archive ";
  auto line = [](size_t at, const std::string& s) { return rep(' ', at) + s + rep(' ', 58 - at - s.size()); };
  auto codes = [](size_t at, size_t n, char code) { return rep('C', at) + rep(code, n) + rep('C', 58 - at - n); };
  expect_cells(3, 11, line(16, title), codes(16, title.size(), 'T'));
  expect_cells(4, 11, rep(' ', 58), rep('C', 58));
  expect_cells(5, 11, line(9, "Enter the [d:\\path\\]filename.ARC"), rep('C', 58));
  expect_cells(6, 11, line(9, "of the Destination Archive."), rep('C', 58));
  expect_cells(7, 11, rep(' ', 58), rep('C', 58));
  expect_cells(8, 11, line(8, box_top()), codes(8, 43, 'r'));
  expect_cells(9, 11, line(8, box_middle("> ")), rep('C', 8) + "rYY" + rep('r', 40) + rep('C', 7));
  expect_cells(10, 11, line(8, box_bottom()), codes(8, 43, 'r'));
  expect_cells(11, 11, rep(' ', 58), rep('C', 58));
  expect_cells(12, 11, line(9, "Press ESC to cancel this process"), rep('C', 58));
  expect_cells(13, 11, rep(' ', 58), rep('C', 58));
  EXPECT_EQ(attr(2, 10), 0x09);  // border
  EXPECT_EQ(attr(14, 69), 0x09);
  EXPECT_EQ(Video.cursor_row, 9);
  // Input starts at window column k + 2 = 10, which is screen column 21; window row 6 is screen
  // row 9.
  EXPECT_EQ(Video.cursor_col, 21);
}

}  // namespace

// Files listed by aliases (long part a.c is LONGPA~1.C), and another
// program that changes the folder after the list was read.
class ChangedFolderTest : public ArchiverTest {
 protected:
  // Reads text from the screen as it was captured at the last beep; by the time the command
  // returns, the list has been drawn again.
  static std::string seen_text(int r, int c, int n) {
    const VideoMemory& v = sound_last_beep_screen();
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(v.cells[r][c + i].ch);
    return s;
  }
};

TEST_F(ChangedFolderTest, TheListedFileIsNamedAsItIsNowOrSkipped) {
  for (const char* f : {"long part a.c", "long part b.c", "long part c.c"}) write_file(host_c(std::string("w/") + f), f);
  show_file_list("C:\\W", "C:\\W\\*.*", 1);  // LONGPA~2.C: long part b.c
  ASSERT_EQ(text(7, 18, 10), "LONGPA~2.C");
  std::remove(host_c("w/long part a.c").c_str());  // b keeps LONGPA~2.C
  // Comes after each change on disk and before the command, so that names are looked up in the
  // folder as it is now.
  dos_forget_folders();
  keys("new.arc\r");
  archive_listed_files(FileTags, 'A');
  EXPECT_EQ(commands(), std::vector<std::string>{"PKARC -oct A C:\\W\\NEW.ARC C:\\W\\LONGPA~2.C"});

  // The listed file gone: nothing runs for it, the list says so and is
  // read again.
  std::remove(log_path.c_str());
  show_file_list("C:\\W", "C:\\W\\*.*", 0);  // LONGPA~2.C: long part b.c
  write_file(host_c("w/long part a.c"), "a");  // back, as ~1
  std::remove(host_c("w/long part b.c").c_str());
  dos_forget_folders();
  int beeps = sound_beep_count();
  keys("new.arc\r");
  archive_listed_files(FileTags, 'A');
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(sound_beep_count(), beeps + 1);
  EXPECT_EQ(seen_text(4, 2, 42), "* LONGPA~2.C IS GONE OR CHANGED, SKIPPED *");
  EXPECT_EQ(sound_last_beep_screen().cells[4][2].attr, 0x4E);
  EXPECT_EQ(ListView.count, 2);

  // Tagged: each file that is still the listed one, by its name now.
  std::remove(log_path.c_str());
  show_file_list("C:\\W", "C:\\W\\*.*", 0);  // ~1 a, ~3 c
  tag(FileTags, {0, 1});
  write_file(host_c("w/long part 0.c"), "0");  // first in the byte order, but new: ~4
  dos_forget_folders();
  keys("new.arc\r");
  archive_listed_files(FileTags, 'A');
  // The aliases ~1 and ~3 still belong to the files that were tagged; the new ~4 was not in the
  // list when it was read, so it is not packed.
  EXPECT_EQ(commands(), std::vector<std::string>{"PKARC -oct A C:\\W\\NEW.ARC C:\\W\\LONGPA~1.C C:\\W\\LONGPA~3.C"});
}
