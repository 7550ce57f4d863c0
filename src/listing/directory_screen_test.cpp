/*
 * Checks the file-list screen, its path shortening and its banner. The fixture fills a host folder
 * with dated files, scans it through a DOS mask and draws the screen, and the result is compared
 * with a picture of characters and colours. The selection is set before drawing, since the screen
 * keeps the caller's. Pictures use screen coordinates, one higher in row and column than those of
 * the window.
 */
#include "listing/directory_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "listing/file_table.h"
#include "listing/listing_test_support.h"
#include "screen/window.h"
#include "support/fixture.h"

namespace {

using listing_test::arc_end;
using listing_test::arc_member;
using listing_test::Picture;

// The sizes are those of whole archive files: the 12 bytes of A.TXT plus 31 for the member header
// and the end mark make 43.
const char* kAlpha = "ALPHA.ARC            43    5 Mar 88   14:07";
const char* kMid = "MID.ARC            1234    9 Jul 01    8:30";
const char* kZeta = "ZETA.ARC          70000    1 Jan 80    9:05";

// Skips the line break at the start of the banner and takes the 49 characters that go on the top
// rule.
std::string shown_banner() { return std::string(banner_text()).substr(2, 49); }

class DirectoryScreen : public MivoTest {
 protected:
  void make_folder() {
    // Made first but expected last, so the test sees that the list is sorted by name and not by
    // creation.
    write_file(host_c("zeta.arc"), arc_member(2, "Z.TXT", 70000 - 31, 70000 - 31, 0x21, 0) + arc_end(),
               local_time(1980, 1, 1, 9, 5, 0));
    write_file(host_c("alpha.arc"), arc_member(2, "A.TXT", 12, 12, 0x21, 0) + arc_end(),
               local_time(1988, 3, 5, 14, 7, 0));
    write_file(host_c("mid.arc"), arc_member(3, "M.TXT", 1203, 2000, 0x21, 0) + arc_end(),
               local_time(2001, 7, 9, 8, 30, 0));
    // Matches *.* but not *.ARC, which makes the counts 4 and 3.
    write_file(host_c("notes.txt"), "notes", local_time(1980, 1, 1, 9, 5, 0));
  }

  void show(const char* search_spec) {
    EXPECT_TRUE(SourceSpec.assign(search_spec));
    scan_directory();
    // A scan alone is not relied on to place the bar, so each drawing here starts from the first
    // entry.
    ListView.selected = 0;
    ListView.bar_row = 5;
    ListView.top = 0;
    draw_directory_screen(FileTags);
  }

  // The picture of a directory screen with no entries drawn yet.
  static Picture frame(const char* search_spec, const char* count) {
    Picture p = listing_test::main_window_picture();
    listing_test::put_list_frame(&p, shown_banner(), 0x01, 0x17);
    // The indicator writes blanks in its own colour when nothing is tagged, and a comparison of
    // cells sees that colour.
    p.put(1, 77, "   ", 0x0C);
    p.put(2, 1, "Current Drive:", 0x07);
    p.put(2, 16, search_spec, 0x0B);
    p.put(2, 58, "QTY FILES:", 0x07);
    p.put(2, 69, count, 0x0B);
    p.put(4, 17, "   Filename       Size       Date      Time", 0x0B);
    p.put(5, 17, " ============   ========   =========   =====", 0x0B);
    return p;
  }

  static void put_bar(Picture* p, int screen_row, const char* line, uint8_t a) {
    // 45 cells from one column left of the text: the line width of 44 plus one.
    p->fill(screen_row, 17, 45, ' ', a);
    p->put(screen_row, 18, line, a);
  }
};

TEST_F(DirectoryScreen, FolderOfArchivesToTheCell) {
  make_folder();
  show("C:\\*.ARC");
  // A second drawing replaces the window and looks the same.
  draw_directory_screen(FileTags);

  Picture p = frame("C:\\*.ARC", "3  ");
  p.put(1, 26, "DIRECTORY OF ARCHIVED FILES", 0x0B);
  put_bar(&p, 6, kAlpha, 0x4B);
  p.put(7, 18, kMid, 0x03);
  p.put(8, 18, kZeta, 0x03);
  listing_test::expect_screen(p);
  EXPECT_EQ(ListView.text_col, 17);
  EXPECT_EQ(ListView.line_width, 44);
}

TEST_F(DirectoryScreen, AnyOtherMaskIsADirectoryOfFiles) {
  make_folder();
  show("C:\\*.*");
  // NOTES.TXT is the fourth match and sorts third, which puts it on screen row 8.
  Picture p = frame("C:\\*.*", "4  ");
  p.put(1, 30, "DIRECTORY OF FILES", 0x0B);
  listing_test::expect_row(p, 1);
  listing_test::expect_row(p, 2);
  EXPECT_EQ(video_text(8, 18, 9), "NOTES.TXT");
}

TEST(HeaderPath, ShortenedFromTheLeftAtABackslashWhenItDoesNotFit) {
  struct Case {
    const char* path;
    size_t width;
    const char* shown;
  } cases[] = {
      {"C:\\*.ARC", 42, "C:\\*.ARC"},
      {"C:\\FOLDER01\\FOLDER02\\FOLDER03\\*.ARC", 42, "C:\\FOLDER01\\FOLDER02\\FOLDER03\\*.ARC"},
      // 42 fits exactly; 43 leaves a blank before the label.
      {"C:\\FOLDER01\\FOLDER02\\FOLDER03\\ABCDEFGH.ARC", 42, "C:\\FOLDER01\\FOLDER02\\FOLDER03\\ABCDEFGH.ARC"},
      {"C:\\FOLDER01\\FOLDER02\\FOLDER03\\ABCDEFGH.ARCX", 42, "C:\\...\\FOLDER02\\FOLDER03\\ABCDEFGH.ARCX"},
      {"C:\\HOME\\SOMEUSER\\DOWNLO~1\\OLD-BB~1\\1989\\*.ARC", 42, "C:\\...\\DOWNLO~1\\OLD-BB~1\\1989\\*.ARC"},
      {"C:\\HOME\\SOMEUSER\\DOWNLO~1\\OLD-BB~1\\1989\\ARCHIVE1.ARC", 48,
       "C:\\...\\DOWNLO~1\\OLD-BB~1\\1989\\ARCHIVE1.ARC"},
      {"C:\\HOME\\SOMEUSER\\ARCHIVE1.ARC", 13, "ARCHIVE1.ARC"},  // only the end has room
  };
  for (const Case& c : cases) {
    // The path ending in ABCDEFGH.ARCX has 43 characters for 42 columns. A cut before FOLDER02
    // leaves 32, and with the six of the head that is 38, within the 41 allowed; the next
    // backslash to the left is the root's, where the search ends.
    std::string shown = header_path(c.path, c.width);
    EXPECT_EQ(shown, c.shown) << c.path;
    // Holds for the shortened paths and for those shown whole.
    EXPECT_LE(shown.size(), c.width) << c.path;
  }
}

// A deep folder: the path shortened, the label and the count whole.
TEST_F(DirectoryScreen, ADeepFolderKeepsTheMaskAndTheCountWhole) {
  std::filesystem::create_directories(host_c("home/someuser/downlo~1/old-bb~1/1989"));
  write_file(host_c("home/someuser/downlo~1/old-bb~1/1989/alpha.arc"), arc_member(2, "A.TXT", 12, 12, 0x21, 0) + arc_end(),
             local_time(1988, 3, 5, 14, 7, 0));
  // 45 characters for 42 columns, so HOME and SOMEUSER give way to three dots and 35 remain.
  show("C:\\HOME\\SOMEUSER\\DOWNLO~1\\OLD-BB~1\\1989\\*.ARC");
  Picture p = frame("C:\\...\\DOWNLO~1\\OLD-BB~1\\1989\\*.ARC", "1  ");
  p.put(1, 26, "DIRECTORY OF ARCHIVED FILES", 0x0B);
  for (int r = 1; r <= 5; ++r) listing_test::expect_row(p, r);
}

TEST_F(DirectoryScreen, TagColoursAndTheIndicator) {
  make_folder();
  EXPECT_TRUE(SourceSpec.assign("C:\\*.ARC"));
  scan_directory();
  // The flags colour the entries, while the count alone switches the indicator on, so the test
  // sets both.
  FileTags.flags[0] = 1;
  FileTags.flags[2] = 1;
  ShellState.tagged_count = 2;
  ListView.selected = 0;
  ListView.bar_row = 5;
  ListView.top = 0;
  draw_directory_screen(FileTags);

  Picture p = frame("C:\\*.ARC", "3  ");
  p.put(1, 26, "DIRECTORY OF ARCHIVED FILES", 0x0B);
  p.put(1, 77, " T ", 0x1C);
  // Entry 0 is tagged and selected, which has a bar colour of its own; entry 2 is only tagged and
  // entry 1 neither.
  put_bar(&p, 6, kAlpha, 0x1C);
  p.put(7, 18, kMid, 0x03);
  p.put(8, 18, kZeta, 0x0C);
  for (int r = 1; r <= 8; ++r) listing_test::expect_row(p, r);
}

TEST_F(DirectoryScreen, KeepsTheCallersSelection) {
  for (int i = 0; i < 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.arc", i);
    write_file(host_c(name), "", local_time(1990, 6, 1, 10, 0, 0));
  }
  EXPECT_TRUE(SourceSpec.assign("C:\\*.ARC"));
  scan_directory();
  // A place in the middle of the list: entry 20 on row 10 means that row 5 shows 20 - 5 = 15.
  ListView.selected = 20;
  ListView.bar_row = 10;
  ListView.top = 15;
  draw_directory_screen(FileTags);

  Picture p = frame("C:\\*.ARC", "30 ");
  p.put(1, 26, "DIRECTORY OF ARCHIVED FILES", 0x0B);
  // Entries 15 to 29 take 15 of the 18 rows, and the three below must stay empty.
  for (int i = 15; i < 30; ++i) {
    char line[48];
    std::snprintf(line, sizeof line, "F%02d.ARC               0    1 Jun 90   10:00", i);
    // Window row 10 is screen row 11, the same row that i - 15 + 6 gives for entry 20.
    if (i == 20) {
      put_bar(&p, 11, line, 0x4B);
    } else {
      p.put(i - 15 + 6, 18, line, 0x03);
    }
  }
  listing_test::expect_screen(p);
  EXPECT_EQ(ListView.selected, 20);
  EXPECT_EQ(ListView.bar_row, 10);
  EXPECT_EQ(ListView.top, 15);
}

TEST_F(DirectoryScreen, AWindowThatCannotOpenEndsTheProgramSilently) {
  make_folder();
  EXPECT_TRUE(SourceSpec.assign("C:\\*.ARC"));
  scan_directory();
  // Set after the scan, so that it is the drawing that fails; it must end with status 1 and print
  // nothing.
  wn_fail_after(0);
  EXPECT_EQ(exit_status([] { draw_directory_screen(FileTags); }), 1);
  EXPECT_EQ(out, "");
  wn_fail_after(-1);
}

TEST(Banner, IsOursAndFitsItsPlaces) {
  std::string whole = banner_text();
  // The same limit that the source asserts for the stored text when it is compiled.
  EXPECT_LE(whole.size(), 104u);
  EXPECT_NE(shown_banner().find("MIVO"), std::string::npos);
  EXPECT_EQ(shown_banner().size(), 49u);
}

TEST_F(DirectoryScreen, MoreThan300MatchingFilesShowTheirRealCount) {
  // The second round finds the files of the first still there and adds one, so the count passes
  // 300 by exactly one.
  for (int n : {300, 301}) {
    for (int i = 0; i < n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%03d.arc", i);
      write_file(host_c(name), "");
    }
    show("C:\\*.ARC");
    EXPECT_EQ(text(2, 58, 15), n > 300 ? "QTY FILES: 301 " : "QTY FILES: 300 ") << n;
  }
}

}  // namespace
