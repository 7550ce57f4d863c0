/*
 * Checks the archive member list cell by cell against pictures built by hand. The fixture writes
 * an archive to the host folder, reads it and draws the screen, and the tests compare video memory
 * and ListView with what they expect. Picture rows and columns count from the screen's corner, so
 * they are one higher than the window coordinates the drawing code uses. Further tests move the
 * bar, cut an archive short, limit the bytes sent to a terminal and make the window fail to open.
 */
#include "listing/archive_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "listing/archive_reader.h"
#include "listing/file_table.h"
#include "listing/directory_screen.h"
#include "listing/listing_test_support.h"
#include "listing/selection_bar.h"
#include "screen/renderer.h"
#include "screen/window.h"
#include "support/fixture.h"

namespace {

using listing_test::arc_end;
using listing_test::arc_member;
using listing_test::Picture;

// The methods run from 2 to 6 in the archive built from these, and both 5 and 6 read "crunched".
const char* kFive[] = {
    "M0.TXT              10        20   None        1 Mar 88   10:00",
    "M1.TXT              20        40   Packed      2 Mar 88   10:01",
    "M2.TXT              30        60   Squeezed    3 Mar 88   10:02",
    "M3.TXT              40        80   crunched    4 Mar 88   10:03",
    "M4.TXT              50       100   crunched    5 Mar 88   10:04",
};

class ArchiveScreen : public MivoTest {
 protected:
  // Reads the archive and opens it as the command loop does, with the
  // view left somewhere else before.
  void open_archive(const std::string& name, const std::string& bytes) {
    write_file(host_c(name), bytes, local_time(1988, 3, 5, 12, 0, 0));
    std::string dos = "C:\\" + name;
    // The file is made under its host name, while the shell is given the upper-case DOS form with
    // backslashes.
    for (char& c : dos) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(SourceSpec.assign(dos.c_str()));
    read_archive_directory();
    set_modes({ShellMode::Archive});
    // A leftover selection, so that a test sees whether drawing puts the bar back on the first
    // member.
    ListView.selected = 3;
    ListView.bar_row = 8;
    ListView.top = 0;
    // draw_archive_screen does not set these two itself, unlike the file-list screen, so they must
    // be right before it runs.
    ListView.text_col = 7;
    ListView.line_width = 64;
    draw_archive_screen(MemberTags);
  }

  // The screen without its member rows. The date is the host file's time from open_archive, not a
  // member's: many_archive stamps its members 1 Jan 80 and the header still shows 05 Mar 88.
  static Picture frame(const char* search_spec, const char* count, const char* packed, const char* unpacked) {
    Picture p = listing_test::main_window_picture();
    listing_test::put_list_frame(&p, std::string(banner_text()).substr(2, 49), 0x04, 0x47);
    p.put(1, 1, "ARCHIVE:", 0x07);
    p.put(1, 10, search_spec, 0x0E);
    p.put(1, 58, "QTY FILES:", 0x07);
    p.put(1, 69, count, 0x0E);
    p.put(2, 1, "TOTAL BYTES: Archived-         Unarchived-", 0x07);
    p.put(2, 23, packed, 0x0E);
    p.put(2, 43, unpacked, 0x0E);
    p.put(2, 53, " LATEST UPDATE:", 0x07);
    p.put(2, 69, "05 Mar 88", 0x0E);
    p.put(4, 10, "Filename     Sq Size   Length      Type       Date      Time", 0x0E);
    p.put(5, 8, "============   =======   =======   ========   =========   =====", 0x0E);
    return p;
  }

  // The bar is 65 cells wide, the line width of 64 plus one, and starts one column left of the
  // text, which leaves a margin on both sides of the 63 characters.
  static void put_bar(Picture* p, int screen_row, const std::string& line) {
    p->fill(screen_row, 7, 65, ' ', 0x4B);
    p->put(screen_row, 8, line, 0x4B);
  }

  static std::string many_line(int i) {
    char line[72];
    std::snprintf(line, sizeof line, "N%02d.TXT              1         1   None        1 Jan 80    0:00", i);
    return line;
  }
  // Members of one byte each, so both totals equal n. The date 0x21 is day 1 of month 1 in year 0,
  // shown as 1 Jan 80.
  static std::string many_archive(int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "N%02d.TXT", i);
      bytes += arc_member(2, name, 1, 1, 0x21, 0);
    }
    return bytes + arc_end();
  }
};

TEST_F(ArchiveScreen, FiveMembersToTheCell) {
  std::string bytes;
  for (int i = 0; i < 5; ++i) {
    // DOS packs the year since 1980 above bit 9, the month above bit 5 and the day below: 8, 3 and
    // i + 1 give 1 to 5 March 1988. The time holds hour 10 from bit 11 and minute i from bit 5.
    uint16_t date = static_cast<uint16_t>((8 << 9) | (3 << 5) | (i + 1));
    bytes += arc_member(2 + i, std::string("M").append(std::to_string(i)).append(".TXT"), 10u * (i + 1), 20u * (i + 1), date,
                        static_cast<uint16_t>((10 << 11) | (i << 5)));
  }
  open_archive("five.arc", bytes + arc_end());

  // The totals are 10 + 20 + 30 + 40 + 50 = 150 packed and twice that unpacked.
  Picture p = frame("C:\\FIVE.ARC", "5  ", "150", "300");
  put_bar(&p, 6, kFive[0]);
  for (int i = 1; i < 5; ++i) p.put(6 + i, 8, kFive[i], 0x03);
  listing_test::expect_screen(p);
  EXPECT_EQ(ListView.selected, 0);
  EXPECT_EQ(ListView.bar_row, 5);
  EXPECT_EQ(ListView.top, 0);
}

TEST_F(ArchiveScreen, ADeepFolderKeepsTheArchivesNameAndTheCountWhole) {
  std::filesystem::create_directories(host_c("home/someuser/downlo~1/old-bb~1/1989"));
  open_archive("home/someuser/downlo~1/old-bb~1/1989/archive1.arc", many_archive(3));
  // The full path has 52 characters and the header 48 columns. Keeping DOWNLO~1 gives 42; adding
  // SOMEUSER would give 51, so it is dropped.
  Picture p = frame("C:\\...\\DOWNLO~1\\OLD-BB~1\\1989\\ARCHIVE1.ARC", "3  ", "3", "3");
  for (int r = 1; r <= 5; ++r) listing_test::expect_row(p, r);
}

// Esc from an archive back to the file list, on xterm-256color: the
// renderer writes about what the change needs (one erase for a row's tail
// of blanks, one repeat for a run of them).
TEST_F(ArchiveScreen, BackToTheFileListWritesFewBytes) {
  Renderer r;
  ASSERT_EQ(term_caps_load("xterm-256color", &r.caps), TermLoad::kLoaded);
  r.caps.utf8 = true;
  for (int i = 0; i < 12; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "file%02d.arc", i);
    write_file(host_c(name), many_archive(1 + i), local_time(1988, 3, 5, 12, i, 0));
  }
  std::string bytes;
  EXPECT_TRUE(SourceSpec.assign("C:\\*.ARC"));
  scan_directory();
  ListView.selected = 0, ListView.bar_row = 5, ListView.top = 0;
  draw_directory_screen(FileTags);
  // The renderer must have sent both earlier screens first, so that the measured frame is the step
  // from the archive to the list.
  renderer_frame(&r, Video, &bytes);
  open_archive("forty.arc", many_archive(40));
  renderer_frame(&r, Video, &bytes);
  // A copy taken before the list is drawn over it, for counting the changed cells below.
  VideoMemory archive = Video;
  EXPECT_TRUE(SourceSpec.assign("C:\\*.ARC"));
  scan_directory();
  set_modes({ShellMode::FileList});
  ListView.selected = 0, ListView.bar_row = 5, ListView.top = 0;
  draw_directory_screen(FileTags);
  // Drops the output of the first two frames, so that only the way back is measured.
  bytes.clear();
  renderer_frame(&r, Video, &bytes);
  size_t changed = 0;
  for (int row = 0; row < kScreenRows; ++row)
    for (int col = 0; col < kScreenCols; ++col)
      changed += archive.cells[row][col].ch != Video.cells[row][col].ch ||
                 archive.cells[row][col].attr != Video.cells[row][col].attr;
  // 1,675 bytes when blanks were written one by one and gaps moved over;
  // 1,337 with erases and runs through short gaps.
  EXPECT_LE(bytes.size(), 1400u) << changed << " cells changed";
  // Without this a screen that hardly changed would meet the byte limit and prove nothing.
  EXPECT_GT(changed, 1000u);
}

TEST_F(ArchiveScreen, FortyMembersShowTheFirstEighteen) {
  open_archive("forty.arc", many_archive(40));
  Picture p = frame("C:\\FORTY.ARC", "40 ", "40", "40");
  put_bar(&p, 6, many_line(0));
  // Window rows 5 to 22 hold 18 entries, which are screen rows 6 to 23.
  for (int i = 1; i < 18; ++i) p.put(6 + i, 8, many_line(i), 0x03);
  listing_test::expect_screen(p);
}

TEST_F(ArchiveScreen, MoreThan300MembersShowTheirRealCount) {
  open_archive("lots.arc", many_archive(320));
  // The count is padded to three places, so 320 fills its field and the blank after it must still
  // be there.
  EXPECT_EQ(text(1, 58, 15), "QTY FILES: 320 ");
}

TEST_F(ArchiveScreen, TheBarSpansTheMemberColumnsWhenItMoves) {
  open_archive("forty.arc", many_archive(40));
  Picture fresh = frame("C:\\FORTY.ARC", "40 ", "40", "40");
  put_bar(&fresh, 6, many_line(0));
  for (int i = 1; i < 18; ++i) fresh.put(6 + i, 8, many_line(i), 0x03);

  go_bottom(MemberTags);
  Picture bottom = frame("C:\\FORTY.ARC", "40 ", "40", "40");
  // The last page begins at 40 - 18 = 22, with member 39 under the bar on screen row 23.
  for (int i = 22; i < 39; ++i) bottom.put(i - 22 + 6, 8, many_line(i), 0x03);
  put_bar(&bottom, 23, many_line(39));
  listing_test::expect_screen(bottom);

  // One step up, one scroll back and a jump to the top must restore the first picture exactly; a
  // bar erased at the wrong width would leave coloured cells behind.
  bar_up(MemberTags);
  scroll_back(MemberTags);
  go_top(MemberTags);
  listing_test::expect_screen(fresh);
}

TEST_F(ArchiveScreen, ADamagedArchiveSaysSoWhereTheLegendWas) {
  // Two members, the second cut short: the list is as it was, the bottom
  // row holds the warning in the error colours, and it stays while the bar
  // moves.
  open_archive("cut.arc", arc_member(2, "N00.TXT", 1, 1, 0x21, 0) + listing_test::arc_header(2, "N01.TXT", 1, 1, 0x21, 0));
  Picture p = frame("C:\\CUT.ARC", "2  ", "2", "2");
  put_bar(&p, 6, many_line(0));
  p.put(7, 8, many_line(1), 0x03);
  p.fill(24, 0, 80, ' ', 0x4E);
  const std::string warning = " * DAMAGED ARCHIVE: MEMBER N01.TXT IS CUT SHORT * ";
  // The warning has 50 characters, so it starts at screen column 15 with 15 blanks on either side.
  p.put(24, static_cast<int>((80 - warning.size()) / 2), warning, 0x4E);
  listing_test::expect_screen(p);

  bar_down(MemberTags);
  EXPECT_EQ(text(24, 0, 80), std::string(15, ' ') + warning + std::string(15, ' '));
}

TEST_F(ArchiveScreen, TheBarGoesToAMemberOnThePageThatShowsIt) {
  struct Case {
    int member;
    int selected, top, bar_row;
  };
  // Member 17 is the last that fits the first page. Member 30 needs top 30 - 18 + 1 = 13, and 99
  // is clamped to 39, which gives top 22.
  const Case cases[] = {{0, 0, 0, 5}, {5, 5, 0, 10}, {17, 17, 0, 22}, {30, 30, 13, 22}, {99, 39, 22, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    // Opened again for each case, so that every move starts from the first page.
    open_archive("forty.arc", many_archive(40));
    show_member(MemberTags, c.member);
    EXPECT_EQ(ListView.selected, c.selected);
    EXPECT_EQ(ListView.top, c.top);
    EXPECT_EQ(ListView.bar_row, c.bar_row);
    EXPECT_EQ(text(6, 8, 63), many_line(c.top));
    EXPECT_EQ(text(c.bar_row + 1, 8, 63), many_line(c.selected));
    EXPECT_EQ(attr(c.bar_row + 1, 8), 0x4B);
    // Exactly one row may have the bar's colour; an old bar that was not erased fails here.
    for (int r = 6; r <= 23; ++r) EXPECT_EQ(attr(r, 8) == 0x4B, r == c.bar_row + 1) << r;
  }
}

TEST_F(ArchiveScreen, AWindowThatCannotOpenEndsTheProgramSilently) {
  write_file(host_c("one.arc"), many_archive(1));
  EXPECT_TRUE(SourceSpec.assign("C:\\ONE.ARC"));
  read_archive_directory();
  // Set after the archive is read, so that the failure hits the window the screen opens; -1
  // afterwards ends it for later tests.
  wn_fail_after(0);
  EXPECT_EQ(exit_status([] { draw_archive_screen(MemberTags); }), 1);
  EXPECT_EQ(out, "");
  wn_fail_after(-1);
}

}  // namespace
