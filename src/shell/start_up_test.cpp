/*
 * Runs the whole start-up over a small folder tree and checks what is left behind: shared state,
 * mode stack, screen cells, output and exit status. Keys are queued before the call, because
 * start-up gives control back only by an exception: start() expects the keys to run out, run()
 * expects the program to end. Output and shared state outlive a run, so a test that runs start-up
 * again clears both first. Two tests skip start-up and give host paths straight to
 * dos_form_of_argument.
 */
#include <string>

#include "dos/find.h"
#include "listing/directory_screen.h"
#include "screen/terminal.h"
#include "screen/video.h"
#include "screen/window.h"
#include "shell/shell_test_support.h"
#include "state/paths.h"

namespace {

using StartUp = ShellTest;

TEST_F(StartUp, FolderOfArchivesShowsItsDirectoryScreen) {
  map_drives(false, "util");
  make_archives(host_c("util"), 3);
  write_file(host_c("util/notes.txt"), "not listed");
  // No key is queued, so the run is cut off inside file_list_loop before its leave_mode. That is
  // why FileList is still on the mode stack below.
  start({});

  EXPECT_STREQ(StartDir.c_str(), "C:\\UTIL");
  EXPECT_STREQ(ListDir.c_str(), "C:\\UTIL");
  EXPECT_STREQ(SourceSpec.c_str(), "C:\\UTIL\\*.ARC");
  EXPECT_NE(StartScreen, 0);
  EXPECT_NE(MainWindow, 0);
  EXPECT_EQ(text(1, 26, 27), "DIRECTORY OF ARCHIVED FILES");
  EXPECT_EQ(text(2, 1, 14), "Current Drive:");
  EXPECT_EQ(text(2, 16, 14), "C:\\UTIL\\*.ARC ");
  EXPECT_EQ(text(2, 58, 14), "QTY FILES: 3  ");
  EXPECT_EQ(text(6, 18, 7), "A00.ARC");
  EXPECT_EQ(text(7, 18, 7), "A01.ARC");
  EXPECT_EQ(text(8, 18, 7), "A02.ARC");
  EXPECT_EQ(text(9, 18, 7), "       ");
  // The loop starts with entry 0 selected, so the first list row has the bar's attribute and the
  // next row the plain one.
  EXPECT_EQ(attr(6, 17), 0x4B);
  EXPECT_EQ(attr(6, 18), 0x4B);
  EXPECT_EQ(attr(7, 18), 0x03);
  EXPECT_EQ(modes(), std::vector<ShellMode>{ShellMode::FileList});
}

struct ArgumentCase {
  const char* cwd;
  const char* arg;  // nullptr: no argument
  const char* search_spec;
  // Chooses both the mode expected and the place on screen where title is looked for.
  bool archive;
  const char* title;  // on screen row 1 from column 26, or the archive's first member
};

class CommandLine : public ShellTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(CommandLine, DecidesWhatIsShownFirst) {
  const ArgumentCase& c = GetParam();
  map_drives(false, c.cwd);
  // The same archive names stand in three folders, so SourceSpec is what tells which folder was
  // taken.
  make_archives(host_c(""), 2);
  make_archives(host_c("util"), 2);
  make_archives(host_c("util/sub"), 2);
  // Each of these two holds a member of its own name, which proves on screen that this very
  // archive was opened.
  write_file(host_c("util/docs.arc"), stored_arc({{"DOCS.TXT", "d"}}));
  write_file(host_c("util/r.arc"), stored_arc({{"R.TXT", "r"}}));
  if (c.arg)
    start({c.arg});
  else
    start({});
  EXPECT_STREQ(SourceSpec.c_str(), c.search_spec);
  EXPECT_EQ(modes(), c.archive ? std::vector<ShellMode>{ShellMode::Archive} : std::vector<ShellMode>{ShellMode::FileList});
  const std::string shown = c.archive ? text(6, 8, 12) : text(1, 26, 27);
  // Only the start is compared, since the text read has a fixed width: DOCS.TXT fills 8 of the 12
  // columns.
  EXPECT_EQ(shown.substr(0, std::string(c.title).size()), c.title);
}

// The argument R must open R.ARC, because only a lower-case r asks for the banner. The title for
// *.* keeps its four leading blanks: it is shorter and starts at column 30, not 26.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(
        ArgumentCase{"", nullptr, "C:\\*.ARC", false, "DIRECTORY OF ARCHIVED FILES"},
        ArgumentCase{"util", nullptr, "C:\\UTIL\\*.ARC", false, "DIRECTORY OF ARCHIVED FILES"},
        ArgumentCase{"util", "C:", "C:\\UTIL\\*.ARC", false, "DIRECTORY OF ARCHIVED FILES"},
        ArgumentCase{"util", "*.*", "C:\\UTIL\\*.*", false, "    DIRECTORY OF FILES"},
        ArgumentCase{"util", "sub", "C:\\UTIL\\SUB\\*.ARC", false, "DIRECTORY OF ARCHIVED FILES"},
        ArgumentCase{"util", "docs", "C:\\UTIL\\DOCS.ARC", true, "DOCS.TXT"},
        ArgumentCase{"util", "R", "C:\\UTIL\\R.ARC", true, "R.TXT"},
        ArgumentCase{"", "\\UTIL\\SUB\\A01.ARC", "C:\\UTIL\\SUB\\A01.ARC", true, "ONE.TXT"}));

// An archive named as argument is the only mode running, with no file list to go back to, so Esc
// ends the program with status 0.
TEST_F(StartUp, ArchiveNamedOnTheCommandLineEndsWithEsc) {
  make_archives(host_c(""), 1);
  key(27);
  EXPECT_EQ(run({"A00"}), 0);
  EXPECT_EQ(out, "\nThanks for using MIVO!");
}

TEST_F(StartUp, LowerCaseRPrintsTheBannerAndOpensNoWindow) {
  make_archives(host_c(""), 1);
  // A mark to be wiped: screen_clear(3) must turn this cell into a blank with attribute 0x03, and
  // no window may cover it later.
  video_put(3, 3, 'X', 0x07);
  // The start screen is saved; any window opened after it would fail.
  wn_fail_after(1);
  // reset_globals does not touch this flag, so it is lowered here; otherwise a value already true
  // would satisfy the check below.
  FarewellWritten = false;
  EXPECT_EQ(run({"r"}), 0);
  // The whole stored text and nothing more: the newline for a terminal's
  // prompt is added by main only when standard output is one.
  EXPECT_EQ(out, banner_text());
  EXPECT_TRUE(FarewellWritten);
  EXPECT_EQ(MainWindow, 0);
  EXPECT_FALSE(terminal_fullscreen());
  // The cleared screen stays.
  EXPECT_EQ(video_row_text(3), std::string(80, ' '));
  EXPECT_EQ(attr(3, 3), 0x03);
}

// A folder without archives is an empty list that says so: the user can
// change the folder or leave, and nothing else acts on it.
TEST_F(StartUp, NoMatchIsAnEmptyListThatSaysWhy) {
  write_file(host_c("notes.txt"), "x");
  make_archives(host_c("util"), 2);
  sound_reset_beep_count();
  // Keys that would act on an entry do nothing; C then works.
  keys("TDS");
  key(13);
  ext(kScanAltD);
  ext(kScanAltC);
  ext(kScanAltI);
  // C takes the command and the rest is the path typed at its prompt, so the run ends in a folder
  // that has archives.
  keys("C\\UTIL");
  key(13);
  start({});
  // One beep in all: the empty list gives it once, the keys without an entry give none, and the
  // second folder is not empty.
  EXPECT_EQ(sound_beep_count(), 1);
  // Read from the screen kept at the beep, since the live screen shows C:\UTIL by now.
  EXPECT_EQ(beep_row(4), padded(" Sorry!  I can't find any files that match 'C:\\*.ARC' (no file matches)"));
  EXPECT_EQ(beep_attr(4, 1), 0x4E);
  EXPECT_EQ(modes(), std::vector<ShellMode>{ShellMode::FileList});
  EXPECT_STREQ(SourceSpec.c_str(), "C:\\UTIL\\*.ARC");
  EXPECT_EQ(text(2, 58, 14), "QTY FILES: 2  ");
  EXPECT_EQ(text(6, 18, 7), "A00.ARC");
  EXPECT_EQ(out, "");
}

TEST_F(StartUp, WhatCannotBeOpenedEndsWithTheOpenError) {
  make_archives(host_c(""), 2);
  // With two arguments neither is read: SourceSpec stays empty, which leaves two blanks in a row
  // in the message.
  EXPECT_EQ(run({"A00.ARC", "A01.ARC"}), 1);
  EXPECT_NE(out.find("- UNABLE TO OPEN ARCHIVE  -"), std::string::npos) << out;
  out.clear();
  reset_globals();
  // NOSUCH is neither an archive nor a folder, so take_what_is_named changes nothing and the
  // message shows the pattern that the DOS rules made of it.
  EXPECT_EQ(run({"NOSUCH"}), 1);
  EXPECT_NE(out.find("- UNABLE TO OPEN ARCHIVE C:\\NOSUCH\\*.ARC -"), std::string::npos) << out;
  out.clear();
  reset_globals();
  EXPECT_EQ(run({"*.ZIP"}), 1);
  EXPECT_NE(out.find("- UNABLE TO OPEN ARCHIVE C:\\*.ZIP -"), std::string::npos) << out;
}

TEST_F(StartUp, PathTooLongIsRefusedOnStandardError) {
  // The length is 3 + 60 + 1 + 20 = 84 characters, so the argument does not fit a PathText and is
  // refused before the file list or archive starts.
  const std::string deep = "C:\\" + std::string(60, 'A') + "\\" + std::string(20, 'B');
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({deep.c_str()}), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("too long"), std::string::npos) << err;
  EXPECT_EQ(MainWindow, 0);
}

// Covers the ways through dos_form_of_argument: an existing host path is mapped, a mask is split
// off and joined again to its mapped folder, and a name that is no host file and has no slash
// comes back unchanged.
TEST_F(StartUp, HostPathsBecomeDosPaths) {
  make_dir(host_c("util/sub"));
  struct Case {
    std::string arg;
    const char* dos;  // nullptr: refused
  } cases[] = {
      {host_c("util"), "C:\\UTIL"},
      {host_c("util/sub/"), "C:\\UTIL\\SUB"},
      {host_c("util/*.ARC"), "C:\\UTIL\\*.ARC"},
      {host_c("*.*"), "C:\\*.*"},
      {"DOCS", "DOCS"},
      {"C:\\UTIL", "C:\\UTIL"},
      {root + "/d/x", nullptr},
      // An existing host name is never cut into the 8.3 name of another file.
      {host_c("abcdefghij.arc"), "C:\\ABCDEF~1.ARC"},
      {host_c("abcdefgh.arc"), "C:\\ABCDEFGH.ARC"},
      {host_c("Long Folder"), "C:\\LONGFO~1"},
  };
  write_file(host_c("abcdefghij.arc"), stored_arc({{"LONG.TXT", "l"}}));
  write_file(host_c("abcdefgh.arc"), stored_arc({{"SHORT.TXT", "s"}}));
  make_dir(host_c("Long Folder"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    dos_forget_folders();
    PathText out_path;
    // Compares success with the expectation, so a refused case must return false and a mapped one
    // true.
    ASSERT_EQ(dos_form_of_argument(c.arg.c_str(), &out_path), c.dos != nullptr);
    if (c.dos) {
      EXPECT_STREQ(out_path.c_str(), c.dos);
    }
  }
}

TEST_F(StartUp, ArgumentsThatNameNoPlaceSayWhy) {
  std::string deep = "util";
  // Each step adds 8 characters, so deep has 4 + 80 = 84 and its DOS path 87. Every folder name
  // fits 8.3, which leaves the total length as the only reason to refuse.
  for (int i = 0; i < 10; ++i) deep += "/folder" + std::to_string(i);
  make_dir(host_c(deep));
  struct Case {
    std::string arg;
    std::string why;
  } cases[] = {
      {host_c("nosuch/x.arc"), "the folder " + host_c("nosuch") + " does not exist"},
      {root + "/d/x", "not a path on any drive (see MIVO_DRIVES)"},
      {host_c("util/") + std::string(20, 'a'), "no such file or folder, and no DOS name"},
      {host_c(deep), "path too long for an 80-character DOS path"},
  };
  for (const Case& c : cases) {
    PathText out_path;
    std::string why;
    EXPECT_FALSE(dos_form_of_argument(c.arg.c_str(), &out_path, &why)) << c.arg;
    EXPECT_EQ(why, c.why) << c.arg;
  }
}

// Typed or given in DOS form, a name longer than 8.3 finds nothing, never
// the file that its first eight characters name.
TEST_F(StartUp, ALongDosNameIsNotCutToAnotherFile) {
  write_file(host_c("abcdefgh.arc"), stored_arc({{"SHORT.TXT", "s"}}));
  EXPECT_EQ(run({"ABCDEFGHIJ.ARC"}), 1);
  EXPECT_NE(out.find("- UNABLE TO OPEN ARCHIVE C:\\ABCDEFGHIJ.ARC -"), std::string::npos) << out;
  out.clear();
  reset_globals();
  // reset_globals emptied ListDir and no start-up follows to fill it, so the folder for the typed
  // names is set by hand.
  EXPECT_TRUE(ListDir.assign("C:\\"));
  SourcePath found;
  // Cut to 8.3, each of these would match abcdefgh.arc: two have ten letters, one a four-letter
  // extension, and one nine letters before the star. The analysis accepts them; it is the search
  // that must find nothing.
  for (const char* typed : {"ABCDEFGHIJ", "ABCDEFGHIJ.ARC", "ABCDEFGH.ARCX", "ABCDEFGHI*.ARC"}) {
    ASSERT_TRUE(analyse_source_path(typed, &found)) << typed;
    DosFind f;
    EXPECT_FALSE(dos_find_first(found.path.c_str(), 0, &f, nullptr)) << found.path.c_str();
  }
  // The counter-check: exactly eight letters do resolve to the archive, so the misses above come
  // from length alone.
  ASSERT_TRUE(analyse_source_path("ABCDEFGH", &found));
  EXPECT_STREQ(found.path.c_str(), "C:\\ABCDEFGH.ARC");
  EXPECT_EQ(found.kind, InitialMode::ArchiveNamed);
}

}  // namespace
