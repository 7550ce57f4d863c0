#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos/time.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "screen/window.h"
#include "shell/shell_test_support.h"

namespace {

// Keys of a script: a byte, or kExt + scan code for an extended key.
constexpr int kExt = 0x1000;

class CommandStep : public ShellTest {
 protected:
  void TearDown() override {
    unsetenv("COMSPEC");
    ShellTest::TearDown();
  }

  void push(const std::vector<int>& script) {
    for (int k : script) {
      if (k >= kExt)
        ext(k - kExt);
      else
        key(k);
    }
  }

  // A fresh program: globals, screen, windows and keys as at start.
  void fresh() {
    reset_globals();
    video_reset();
    wn_reset();
    keyboard_script_begin();
  }

  bool screen_is(const VideoMemory& before) const {
    return std::memcmp(before.cells, Video.cells, sizeof Video.cells) == 0;
  }
};

TEST_F(CommandStep, LowerAndUpperCaseLettersActAlike) {
  make_archives(host_c(""), 5);
  keys("t t");
  start({});
  EXPECT_EQ(FileTags.flags[0], 1);
  EXPECT_EQ(FileTags.flags[1], 1);
  EXPECT_EQ(ShellState.tagged_count, 2);
  keys("bi");  // B: end (nothing on 5 entries), I: up
  step(FileTags);
  EXPECT_EQ(ListView.selected, 0);
}

TEST_F(CommandStep, KeysAboveSevenBitsAreIgnored) {
  make_archives(host_c(""), 30);
  start({});
  const VideoMemory before = Video;
  const ListViewFields view = ListView;
  // T, t, H and a space with the top bit set, and the highest codes.
  for (int k : {0xD4, 0xF4, 0xC8, 0xA0, 0x80, 0xFF}) key(k);
  step(FileTags);
  EXPECT_TRUE(screen_is(before));
  EXPECT_EQ(ListView.selected, view.selected);
  EXPECT_EQ(ShellState.tagged_count, 0);
  EXPECT_EQ(FileTags.flags[0], 0);
}

struct Move {
  const char* name;
  std::vector<int> script;
  int selected, bar_row, top;
};

class Movement : public CommandStep, public ::testing::WithParamInterface<Move> {};

TEST_P(Movement, KeysMoveTheBarOnThirtyEntries) {
  make_archives(host_c(""), 30);
  push(GetParam().script);
  start({});
  EXPECT_EQ(ListView.selected, GetParam().selected);
  EXPECT_EQ(ListView.bar_row, GetParam().bar_row);
  EXPECT_EQ(ListView.top, GetParam().top);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Movement,
    ::testing::Values(Move{"Space", {' '}, 1, 6, 0},
                      Move{"Down", {kExt + kScanDown}, 1, 6, 0},
                      Move{"UpAtTop", {kExt + kScanUp}, 0, 5, 0},
                      Move{"I", {' ', ' ', 'I'}, 1, 6, 0},
                      Move{"B", {'B'}, 29, 22, 12},
                      Move{"End", {kExt + kScanEnd}, 29, 22, 12},
                      Move{"F8", {kExt + kScanF8}, 29, 22, 12},
                      Move{"R", {'B', 'r'}, 0, 5, 0},
                      Move{"Home", {'b', kExt + kScanHome}, 0, 5, 0},
                      Move{"PgDnStopsAtTheEnd", {kExt + kScanPgDn}, 12, 5, 12},
                      Move{"PgDnFromRow10", {' ', ' ', ' ', ' ', ' ', kExt + kScanPgDn}, 17, 10, 12},
                      Move{"PgUpStopsAtTheStart", {'B', kExt + kScanPgUp}, 17, 22, 0},
                      Move{"DownAtRow22Scrolls", std::vector<int>(18, kExt + kScanDown), 18, 22, 1}),
    [](const ::testing::TestParamInfo<Move>& p) { return std::string(p.param.name); });

TEST_F(CommandStep, NWithoutTagsDoesNothing) {
  make_archives(host_c(""), 5);
  start({});
  // A flag the count does not know of shows whether N reached untag_all.
  FileTags.flags[3] = 1;
  keys("n");
  step(FileTags);
  EXPECT_EQ(FileTags.flags[3], 1);
  ShellState.tagged_count = 1;
  keys("N");
  step(FileTags);
  EXPECT_EQ(FileTags.flags[3], 0);
  EXPECT_EQ(ShellState.tagged_count, 0);
}

TEST_F(CommandStep, FileCommandsDoNothingInAnArchive) {
  make_archives(host_c(""), 3);
  start({"A00.ARC"});
  const VideoMemory before = Video;
  for (int k : {'C', 'c'}) key(k);
  ext(kScanAltC);
  ext(kScanAltM);
  ext(kScanAltF);
  step(MemberTags);
  EXPECT_TRUE(screen_is(before));
  EXPECT_EQ(modes(), std::vector<ShellMode>{ShellMode::Archive});
}

TEST_F(CommandStep, FileCommandsOpenTheirDialogueInTheFileList) {
  make_archives(host_c(""), 3);
  for (int k : std::vector<int>{'c', kExt + kScanAltC, kExt + kScanAltM, 'D', kExt + kScanAltD, kExt + kScanAltF}) {
    SCOPED_TRACE(k);
    fresh();
    start({});
    const VideoMemory before = Video;
    push({k});
    step(FileTags);
    EXPECT_FALSE(screen_is(before));
  }
}

TEST_F(CommandStep, DeleteDoesNothingInTheSourcePicker) {
  make_archives(host_c(""), 3);
  // A in an archive, Enter on the default source: the picker runs.
  push({'A', 13});
  start({"A00.ARC"});
  ASSERT_EQ(modes(), (std::vector<ShellMode>{ShellMode::Archive, ShellMode::SourcePicker}));
  const VideoMemory before = Video;
  push({'D', 'd', kExt + kScanAltD});
  step(FileTags);
  EXPECT_TRUE(screen_is(before));
  EXPECT_TRUE(exists(host_c("a00.arc")));
  // C, Alt-C and Alt-M, and the archive commands, do nothing there either.
  push({'C', kExt + kScanAltC, kExt + kScanAltM, kExt + kScanAltF, 'A', 'F', 'M', 'U', 'E', 'X', 'P', 'V'});
  step(FileTags);
  EXPECT_TRUE(screen_is(before));
  EXPECT_EQ(modes(), (std::vector<ShellMode>{ShellMode::Archive, ShellMode::SourcePicker}));
}

TEST_F(CommandStep, EnterOnAnArchiveOpensItInANestedLoop) {
  make_archives(host_c(""), 30);
  std::vector<int> script = {kExt + kScanDown, kExt + kScanDown, kExt + kScanDown, 'T'};
  for (int i = 0; i < 20; ++i) script.push_back(kExt + kScanDown);
  script.push_back('T');
  script.push_back(13);
  push(script);
  start({});
  // Inside the archive, opened from the list.
  EXPECT_STREQ(SourceSpec.c_str(), "C:\\A23.ARC");
  EXPECT_EQ(modes(), (std::vector<ShellMode>{ShellMode::FileList, ShellMode::Archive}));
  EXPECT_EQ(ShellState.tagged_count, 0);
  EXPECT_EQ(text(6, 8, 7), "ONE.TXT");

}

TEST_F(CommandStep, FileListComesBackWithItsBarTagsAndCount) {
  make_archives(host_c(""), 30);
  std::vector<int> script = {kExt + kScanDown, kExt + kScanDown, kExt + kScanDown, 'T'};
  for (int i = 0; i < 20; ++i) script.push_back(kExt + kScanDown);
  // Tag, open, tag a member, move, back with Esc.
  for (int k : std::vector<int>{'T', 13, 'T', kExt + kScanDown, 27}) script.push_back(k);
  push(script);
  start({});

  EXPECT_EQ(modes(), std::vector<ShellMode>{ShellMode::FileList});
  EXPECT_STREQ(SourceSpec.c_str(), "C:\\*.ARC");
  EXPECT_EQ(ListView.count, 30);
  EXPECT_EQ(ListView.selected, 23);
  EXPECT_EQ(ListView.bar_row, 22);
  EXPECT_EQ(ListView.top, 6);
  EXPECT_EQ(ListView.text_col, 17);
  EXPECT_EQ(ListView.line_width, 44);
  EXPECT_EQ(ShellState.tagged_count, 2);
  EXPECT_EQ(FileTags.flags[3], 1);
  EXPECT_EQ(FileTags.flags[23], 1);
  // Redrawn: the first line shows entry 6, the bar on row 22 is tagged.
  EXPECT_EQ(text(1, 26, 27), "DIRECTORY OF ARCHIVED FILES");
  EXPECT_EQ(text(6, 18, 7), "A06.ARC");
  EXPECT_EQ(text(23, 18, 7), "A23.ARC");
  EXPECT_EQ(attr(23, 18), 0x1C);
  EXPECT_EQ(text(1, 77, 3), " T ");
}

TEST_F(CommandStep, TagsThatThePickerClearedAreNotCountedWhenTheListComesBack) {
  make_archives(host_c(""), 3);
  // Tag A00, open A01, A and Enter: the picker; Esc there, Esc back.
  push({'T', kExt + kScanDown, 13, 'A', 13, 27, 27});
  start({});
  EXPECT_EQ(modes(), std::vector<ShellMode>{ShellMode::FileList});
  EXPECT_EQ(FileTags.flags[0], 0);
  EXPECT_EQ(ShellState.tagged_count, 0);
  EXPECT_EQ(text(1, 77, 3), "   ");
  EXPECT_EQ(attr(6, 18), 0x03);
  EXPECT_EQ(ListView.selected, 1);
}

TEST_F(CommandStep, EnterOnATextFileRunsListOnItsFullPath) {
  make_dir(host_c("docs"));
  write_file(host_c("docs/readme.txt"), "hello");
  write_file(host_c("docs/other.txt"), "other");
  const std::string log = recording_comspec();
  push({' ', 13});
  start({"\\DOCS\\*.TXT"});
  EXPECT_EQ(read_file(log), "LIST C:\\DOCS\\README.TXT\n");
  // Read again and redrawn with the bar where it was.
  EXPECT_EQ(modes(), std::vector<ShellMode>{ShellMode::FileList});
  EXPECT_EQ(ListView.selected, 1);
  EXPECT_EQ(text(1, 30, 18), "DIRECTORY OF FILES");
  EXPECT_EQ(text(7, 18, 10), "README.TXT");
  EXPECT_EQ(attr(7, 18), 0x4B);
  EXPECT_STREQ(SourceSpec.c_str(), "C:\\DOCS\\*.TXT");
}

TEST_F(CommandStep, ListLineThatDoesNotFitIsRefused) {
  // A 65-character folder and a 12-character name: 78 characters of path,
  // 83 with "LIST ".
  std::string host = "c";
  std::string dos = "C:";
  for (int i = 0; i < 7; ++i) {
    host += "/aaaaaaa" + std::to_string(i);
    dos += "\\AAAAAAA" + std::to_string(i);
  }
  ASSERT_EQ(dos.size(), 65u);
  write_file(root + "/" + host + "/abcdefgh.txt", "x");
  const std::string log = recording_comspec();
  const std::string arg = dos + "\\*.TXT";
  push({13});
  start({arg.c_str()});
  EXPECT_FALSE(exists(log));
  EXPECT_EQ(sound_beep_count(), 1);
  // Said in the error style on the column-header row, then the list again.
  const Cell* row = sound_last_beep_screen().cells[4];
  std::string shown;
  for (int c = 2; c < 2 + 17; ++c) shown += static_cast<char>(row[c].ch);
  EXPECT_EQ(shown, "* PATH TOO LONG *");
  EXPECT_EQ(row[2].attr, 0x4E);
  EXPECT_EQ(paused(), 230);  // on the screen for the 2.3 seconds of its pause
  EXPECT_EQ(text(6, 18, 12), "ABCDEFGH.TXT");
}

struct HelpLevel {
  const char* name;
  const char* arg;  // nullptr: no argument
  std::vector<int> script;
  int closing_row;  // screen row of the closing line
};

class HelpByLevel : public CommandStep, public ::testing::WithParamInterface<HelpLevel> {};

TEST_P(HelpByLevel, HShowsTheSummaryOfTheList) {
  make_archives(host_c(""), 3);
  push(GetParam().script);
  if (GetParam().arg)
    start({GetParam().arg});
  else
    start({});
  EXPECT_NE(row(GetParam().closing_row).find("Press any key to return to MIVO"), std::string::npos)
      << row(GetParam().closing_row);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, HelpByLevel,
    ::testing::Values(HelpLevel{"FileList", nullptr, {'h'}, 18},
                      HelpLevel{"ArchiveNamedAtStart", "A00.ARC", {'H'}, 21},
                      HelpLevel{"ArchiveOpenedWithEnter", nullptr, {13, 'h'}, 21},
                      HelpLevel{"SourcePicker", "A00.ARC", {'A', 13, 'H'}, 11}),
    [](const ::testing::TestParamInfo<HelpLevel>& p) { return std::string(p.param.name); });

TEST_F(CommandStep, ArrowThatClosesTheHelpIsNotSeenByTheLoop) {
  make_archives(host_c(""), 5);
  start({});
  const VideoMemory before = Video;
  push({'H', kExt + kScanDown});
  command_step(FileTags);
  EXPECT_EQ(keyboard_pending(), 0);
  EXPECT_EQ(ListView.selected, 0);
  EXPECT_TRUE(screen_is(before));
}

TEST_F(CommandStep, EscInTheSourcePickerGoesBackToTheArchive) {
  make_archives(host_c(""), 3);
  key('A');
  key(13);
  key(27);
  start({"A00.ARC"});
  EXPECT_EQ(modes(), std::vector<ShellMode>{ShellMode::Archive});
  EXPECT_EQ(text(6, 8, 7), "ONE.TXT");
}

struct OperationCase {
  const char* name;
  const char* arg;  // nullptr: the file list
  const char* keys;
  const char* command;  // the start of the first command line run
};

class Operations : public CommandStep, public ::testing::WithParamInterface<OperationCase> {};

// Each command row reaches its operation: the command line it runs shows
// which one ran.
TEST_P(Operations, CommandKeysRunTheirOperation) {
  const OperationCase& op = GetParam();
  make_archives(host_c(""), 2);
  const std::string log = recording_comspec();
  keys(op.keys);
  if (op.arg)
    start({op.arg});
  else
    start({});
  const std::string ran = read_file(log);
  EXPECT_EQ(ran.rfind(op.command, 0), 0u) << ran;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Operations,
    ::testing::Values(
        OperationCase{"ExtractAll", "A00.ARC", "e\r", "PKXARC -E C:\\A00.ARC "},
        OperationCase{"ExtractSelected", "A00.ARC", "x\r", "PKXARC -X C:\\A00.ARC "},
        OperationCase{"View", "A00.ARC", "v", "PKXARC -R C:\\A00.ARC "},
        OperationCase{"EnterViews", "A00.ARC", "\r", "PKXARC -R C:\\A00.ARC "},
        OperationCase{"Print", "A00.ARC", "p", "PKXARC -P C:\\A00.ARC "},
        OperationCase{"DeleteMembers", "A00.ARC", "dy", "PKARC -D C:\\A00.ARC "},
        OperationCase{"AddInArchive", "A00.ARC", "a\r\r", "PKARC -oct a C:\\A00.ARC C:\\A00.ARC"},
        OperationCase{"UpdateInArchive", "A00.ARC", "U\r\r", "PKARC -oct u C:\\A00.ARC "},
        OperationCase{"AddFromList", nullptr, "aNEW.ARC\r", "PKARC -oct A C:\\NEW.ARC C:\\A00.ARC"},
        OperationCase{"FreshenFromList", nullptr, "fNEW.ARC\r", "PKARC -oct F C:\\NEW.ARC "}),
    [](const ::testing::TestParamInfo<OperationCase>& p) { return std::string(p.param.name); });

// On a FAT disk a folder changed within two seconds keeps its stamp: what
// was listed before a key is not trusted after it.
TEST_F(CommandStep, AListingIsNotKeptAcrossCommands) {
  make_dir(host_c("arcs"));
  write_file(host_c("arcs/a.arc"), stored_arc({{"A.TXT", "a"}}));
  write_file(host_c("arcs/b.arc"), stored_arc({{"B.TXT", "b"}}));
  const struct timespec fat_time = {1000000000, 0};
  const struct timespec times[2] = {fat_time, fat_time};
  ASSERT_EQ(utimensat(AT_FDCWD, host_c("arcs").c_str(), times, 0), 0);
  start({"C:\\ARCS\\*.ARC"});
  EXPECT_EQ(text(2, 58, 13), "QTY FILES: 2 ");

  write_file(host_c("arcs/c.arc"), stored_arc({{"C.TXT", "c"}}));
  ASSERT_EQ(utimensat(AT_FDCWD, host_c("arcs").c_str(), times, 0), 0);
  keys("C");
  keys("C:\\ARCS\\*.ARC\r");
  step(FileTags);
  EXPECT_EQ(text(2, 58, 13), "QTY FILES: 3 ");
  EXPECT_EQ(text(8, 18, 5), "C.ARC");
}

// A clock that moves a tenth of a second a read, so the message's pause
// ends at once.
DosTime moving_clock() {
  static int tenths = 0;
  ++tenths;
  return {12, tenths / 600 % 60, tenths / 10 % 60, tenths % 10 * 10};
}

// Enter takes the listed file by the name it has now; one that is gone is
// skipped with a message and never stands in for another.
TEST_F(CommandStep, EnterTakesTheListedFileAsItIsNamedNow) {
  dos_set_clock(moving_clock);
  write_file(host_c("docs/long doc a.txt"), "a");
  write_file(host_c("docs/long doc b.txt"), "b");
  const std::string log = recording_comspec();
  start({"C:\\DOCS\\*.TXT"});
  keys(" ");
  step(FileTags);
  EXPECT_EQ(text(7, 18, 12), "LONGDO~2.TXT");
  std::remove(host_c("docs/long doc a.txt").c_str());  // b keeps ~2
  key(13);
  step(FileTags);
  EXPECT_EQ(read_file(log), "LIST C:\\DOCS\\LONGDO~2.TXT\n");

  // The bar on b, which then goes; a new file, first in byte order, never
  // stands in for it.
  std::remove(log.c_str());
  start({"C:\\DOCS\\*.TXT"});
  write_file(host_c("docs/long doc 0.txt"), "0");
  std::remove(host_c("docs/long doc b.txt").c_str());
  int beeps = sound_beep_count();
  key(13);
  step(FileTags);
  EXPECT_FALSE(exists(log));
  EXPECT_EQ(sound_beep_count(), beeps + 1);
  std::string shown;
  for (int c = 2; c < 2 + 44; ++c) shown += static_cast<char>(sound_last_beep_screen().cells[4][c].ch);
  EXPECT_EQ(shown, "* LONGDO~2.TXT IS GONE OR CHANGED, SKIPPED *");
}

}  // namespace
