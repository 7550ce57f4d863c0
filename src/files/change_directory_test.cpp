/*
 * Runs change_directory() on typed keys and then reads the screen, the search path and the list
 * state it leaves. The fixture lists a small folder with a tag and the bar on its second entry, so
 * a list left alone can be told from one read afresh. The tests follow the command's ways out:
 * cancelled, listed, nothing matched, result too long, and no window. All of this state is global,
 * which is why looped cases reset the windows and show the list again each time.
 */
#include <cstring>
#include <string>

#include "screen/line_input.h"
#include "files/file_ops.h"
#include "files/files_test_support.h"
#include "screen/keyboard.h"
#include "screen/sound.h"

namespace {

class ChangeDirectoryTest : public FilesTest {
 protected:
  // C:\UTIL holds two ARC and two EXE files; D:\ one ARC file.
  void make_util() {
    map_drives(true);
    for (const char* n : {"x.arc", "y.arc", "p.exe", "q.exe"}) write_file(host_c(std::string("util/") + n), n);
    write_file(host_d("z.arc"), "z");
  }
  // Entry 1 is tagged and selected, not entry 0, because a fresh list puts the bar on 0 and would
  // otherwise look the same.
  void show_util() { show_list("C:\\UTIL", "C:\\UTIL\\*.ARC", {1}, 1); }
};

TEST_F(ChangeDirectoryTest, WindowShowsTheCurrentSearchPath) {
  make_util();
  show_util();
  // No answer is typed, so the command stops at its prompt with the window still open to be read.
  EXPECT_TRUE(waits_for_key([] { change_directory(); }));
  // The window's interior starts at screen row 3, column 17.
  EXPECT_EQ(attr(2, 16), 0x09);
  // The title is centred: (47 - 20) / 2 = 13 columns into an interior that starts at column 17,
  // hence column 30.
  EXPECT_EQ(text(3, 30, 20), " CHANGE DRIVE:\\PATH ");
  EXPECT_EQ(attr(3, 30), 0x4E);
  EXPECT_EQ(text(5, 20, 42), "Drive and Path are currently set as shown.");
  EXPECT_EQ(attr(5, 20), 0x0B);
  EXPECT_EQ(text(7, 20, 29), "Enter the new drive and path,");
  EXPECT_EQ(text(8, 19, 43), "\xDA" + std::string(41, '\xC4') + "\xBF");
  EXPECT_EQ(text(9, 19, 1), "\xB3");
  EXPECT_EQ(text(9, 61, 1), "\xB3");
  EXPECT_EQ(text(10, 19, 43), "\xC0" + std::string(41, '\xC4') + "\xD9");
  EXPECT_EQ(attr(8, 19), 0x04);
  EXPECT_EQ(text(9, 20, 15), ">C:\\UTIL\\*.ARC ");  // the path is written over the blank
  EXPECT_EQ(attr(9, 20), 0x0E);
  EXPECT_EQ(attr(9, 22), 0x0E);
  EXPECT_EQ(text(11, 20, 22), "or press ESC to cancel");
  EXPECT_EQ(attr(11, 20), 0x0B);
}

TEST_F(ChangeDirectoryTest, EscOrAnEmptyAnswerChangesNothing) {
  make_util();
  // Esc alone, Enter alone, and a valid answer abandoned with Esc, whose text must be dropped.
  for (const char* answer : {"\x1b", "\r", "\\UTIL\\*.EXE\x1b"}) {
    SCOPED_TRACE(answer);
    wn_reset();
    show_util();
    VideoMemory before = Video;
    keys(answer);
    change_directory();
    // Closing the window must put back every cell it covered, since the command draws nothing more
    // on this path.
    EXPECT_TRUE(same_screen(before, Video));
    EXPECT_EQ(SourceSpec.c_str(), std::string("C:\\UTIL\\*.ARC"));
    EXPECT_EQ(ListDir.c_str(), std::string("C:\\UTIL"));
    EXPECT_EQ(ShellState.tagged_count, 1);
    EXPECT_EQ(FileTags.flags[1], 1);
    EXPECT_EQ(ListView.selected, 1);
    EXPECT_EQ(ListView.bar_row, 6);
  }
}

TEST_F(ChangeDirectoryTest, AnAnswerListsAfreshWithoutTags) {
  struct Case {
    const char* answer;
    const char* search_spec;
    const char* list_dir;
    const char* first;
  };
  // A path without a drive, a mask alone, and a drive alone, which is listed with *.ARC.
  const Case cases[] = {
      {"\\util\\*.exe\r", "C:\\UTIL\\*.EXE", "C:\\UTIL", "P.EXE"},  // a new mask, same folder
      {"*.EXE\r", "C:\\UTIL\\*.EXE", "C:\\UTIL", "P.EXE"},
      {"D:\r", "D:\\*.ARC", "D:", "Z.ARC"},
  };
  make_util();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    wn_reset();
    show_util();
    DrawAttr = 3;
    keys(c.answer);
    change_directory();
    EXPECT_EQ(SourceSpec.c_str(), std::string(c.search_spec));
    EXPECT_EQ(ListDir.c_str(), std::string(c.list_dir));
    EXPECT_EQ(ShellState.tagged_count, 0);
    EXPECT_EQ(FileTags.flags[1], 0);
    EXPECT_EQ(ListView.selected, 0);
    // bar_row counts rows from 0 while text() and attr() count from 1, so the first entry has
    // bar_row 5 and is read at row 6 below.
    EXPECT_EQ(ListView.bar_row, 5);
    EXPECT_EQ(ListView.top, 0);
    EXPECT_EQ(text(2, 16, static_cast<int>(std::strlen(c.search_spec))), c.search_spec);
    EXPECT_EQ(text(6, 18, 5), c.first);
    EXPECT_EQ(attr(6, 18), 0x4B);
    EXPECT_EQ(text(1, 77, 3), "   ");
  }
}

// A typo is a message that names what was asked and why it lists nothing;
// the list, its tags and its bar stay as they were.
TEST_F(ChangeDirectoryTest, AnAnswerThatMatchesNothingKeepsTheList) {
  // Both answers resolve to a valid search path and fail only when no file matches it. By then
  // SourceSpec and ListDir hold the new values, so the checks below also prove that the command
  // restores them.
  const struct {
    const char* answer;
    const char* message;
  } cases[] = {
      {"\\UTLI\r", " Sorry!  I can't find any files that match 'C:\\UTLI\\*.ARC' (no such folder)"},
      {"*.ZIP\r", " Sorry!  I can't find any files that match 'C:\\UTIL\\*.ZIP' (no file matches)"},
  };
  make_util();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    wn_reset();
    show_util();
    VideoMemory before = Video;
    // The count runs on from case to case, so only its growth is compared.
    int beeps = sound_beep_count();
    keys(c.answer);
    change_directory();
    EXPECT_EQ(sound_beep_count(), beeps + 1);
    std::string shown;
    // The message is gone once the command has redrawn the list, so it is read from the screen as
    // it stood at the last beep. All 78 columns are taken, which would show list text left behind
    // a short message.
    for (int col = 1; col < 79; ++col) shown += static_cast<char>(sound_last_beep_screen().cells[4][col].ch);
    EXPECT_EQ(shown, std::string(c.message) + std::string(78 - std::strlen(c.message), ' '));
    EXPECT_EQ(sound_last_beep_screen().cells[4][1].attr, 0x4E);
    EXPECT_TRUE(same_screen(before, Video));
    EXPECT_EQ(SourceSpec.c_str(), std::string("C:\\UTIL\\*.ARC"));
    EXPECT_EQ(ListDir.c_str(), std::string("C:\\UTIL"));
    EXPECT_EQ(ShellState.tagged_count, 1);
    EXPECT_EQ(FileTags.flags[1], 1);
    EXPECT_EQ(ListView.selected, 1);
  }
}

TEST_F(ChangeDirectoryTest, ThirtyNineCharactersAreTheLongestAnswer) {
  make_util();
  write_file(host_c("aaaaaaaa/bbbbbbbb/cccccccc/ddddddd/deep.txt"), "deep");
  show_util();
  const std::string answer = "\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDD\\*.*";
  ASSERT_EQ(answer.size(), 39u);
  // The X is a fortieth character, which the field must refuse; taken in, it would turn the mask
  // into *.*X.
  keys((answer + "X\r").c_str());
  change_directory();
  EXPECT_EQ(SourceSpec.c_str(), "C:" + answer);
  EXPECT_EQ(ListView.count, 1);
  EXPECT_EQ(text(6, 18, 8), "DEEP.TXT");
}

TEST_F(ChangeDirectoryTest, AResultTooLongForItsBufferChangesNothing) {
  make_util();
  // A listed folder of 70 characters and a name that goes below it.
  std::string host = "util";
  std::string dos = "C:\\UTIL";
  for (int i = 0; i < 7; ++i) {
    host += "/dir" + std::to_string(i) + "xxxx";
    dos += "\\DIR" + std::to_string(i) + "XXXX";
  }
  write_file(host_c(host + "/a.arc"), "a");
  // Seven characters for C:\UTIL and seven folders of nine, backslash included: 7 + 63 = 70.
  ASSERT_EQ(dos.size(), 70u);
  show_list(dos.c_str(), (dos + "\\*.ARC").c_str(), {0}, 0);
  VideoMemory before = Video;
  int beeps = sound_beep_count();
  // The answer itself is short. Joined to the listed folder it makes 70 + 1 + 8 = 79 characters
  // before a mask is added, and that result is what must be refused before the list is touched.
  keys("SUBDIREC\r");
  change_directory();
  EXPECT_EQ(sound_beep_count(), beeps + 1);
  EXPECT_TRUE(same_screen(before, Video));
  EXPECT_EQ(ListDir.c_str(), dos);
  EXPECT_EQ(SourceSpec.c_str(), dos + "\\*.ARC");
  EXPECT_EQ(ShellState.tagged_count, 1);
}

TEST_F(ChangeDirectoryTest, AWindowThatCannotOpenEndsTheProgram) {
  make_util();
  show_util();
  // Makes the next window fail to open; the call with -1 lifts this again.
  wn_fail_after(0);
  EXPECT_EQ(exit_status([] { change_directory(); }), 1);
  wn_fail_after(-1);
  EXPECT_EQ(out, "");
}

}  // namespace
