/*
 * Drives the name prompt with scripted keys over files written for the C: drive, then checks
 * ListView, video memory, the cursor and the beep count. A test first fills a table and draws its
 * list, because the prompt only moves the bar among entries already listed. The prompt then drains
 * the key queue. A test either ends it with a key such as Enter and looks at the restored header
 * row, or lets the queue run dry and looks at the prompt while it is still open.
 */
#include "listing/select_by_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "listing/archive_reader.h"
#include "listing/archive_screen.h"
#include "listing/directory_screen.h"
#include "listing/file_table.h"
#include "listing/listing_test_support.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "support/fixture.h"

namespace {

// Screen positions here are one more than the window positions in ListView and select_by_name,
// because the window's border takes screen row 0 and column 0. The input field at window row 3,
// column 17 is thus read at screen row 4, column 18.
class SelectByName : public MivoTest {
 protected:
  void show_files(const std::vector<std::string>& host_names) {
    for (const std::string& n : host_names) write_file(host_c(n), "x", local_time(1990, 1, 2, 3, 4, 0));
    EXPECT_TRUE(SourceSpec.assign("C:\\*.ARC"));
    scan_directory();
    ListView.selected = 0;
    ListView.bar_row = 5;
    ListView.top = 0;
    draw_directory_screen(FileTags);
  }
  // Listed in name order: AAA, ARCH2, ARCHIVE, BETA and ZED are entries 0 to 4 on bar rows 5 to 9.
  void show_sample() { show_files({"zed.arc", "archive.arc", "beta.arc", "arch2.arc", "aaa.arc"}); }

  // Types the keys; the prompt stays open when they run out before a key
  // that ends it.
  void type(const std::string& keys_typed) {
    for (char c : keys_typed) key(static_cast<uint8_t>(c));
    // The exception leaves select_by_name from inside its loop, so the steps that restore the
    // header row and turn the cursor off do not run.
    try {
      select_by_name(FileTags);
    } catch (const KeyScriptEnded&) {
    }
  }

  std::string selected_name() const {
    return FileTable.at(static_cast<size_t>(ListView.selected)).name;
  }
  // The input field of the prompt, screen row 4 from column 18.
  std::string field() const { return text(4, 18, 12); }
  // The bar's row holds the selected entry in the bar's colour.
  void expect_bar_on(int bar_row, const std::string& name) {
    EXPECT_EQ(ListView.bar_row, bar_row);
    EXPECT_EQ(selected_name(), name);
    EXPECT_EQ(text(bar_row + 1, 18, static_cast<int>(name.size())), name);
    EXPECT_EQ(attr(bar_row + 1, 17), 0x4B);
  }
  void expect_row_restored(int header_col, const std::string& header) {
    std::string expected(29, ' ');
    // Cuts the 29 blanks back to the column where the header starts, since the header is written
    // over the wiped prompt.
    expected.resize(static_cast<size_t>(header_col), ' ');
    expected += header;
    EXPECT_EQ(text(4, 1, static_cast<int>(expected.size())), expected);
    for (int c = 1; c <= static_cast<int>(expected.size()); ++c) EXPECT_EQ(attr(4, c), 0x0E) << c;
    // Row 25 is just below the last screen row, 24, so the cursor is out of sight.
    EXPECT_EQ(Video.cursor_row, 25);
  }
};

TEST_F(SelectByName, TheBarFollowsTheTypedPrefix) {
  struct Step {
    const char* keys;
    const char* selected;
    const char* field;
  };
  // The search starts again from entry 0 after each key, so the backspace in the last step goes
  // back to ARCH2 instead of staying on ARCHIVE, which also begins with ARCH.
  const Step steps[] = {
      {"A", "AAA.ARC", "A           "},
      {"AR", "ARCH2.ARC", "AR          "},
      {"ARCH", "ARCH2.ARC", "ARCH        "},
      {"ARCHI", "ARCHIVE.ARC", "ARCHI       "},
      {"ARCHI\b", "ARCH2.ARC", "ARCH        "},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.keys);
    show_sample();
    type(s.keys);
    EXPECT_EQ(selected_name(), s.selected);
    EXPECT_EQ(text(4, 1, 16), "Select Filename:");
    EXPECT_EQ(field(), s.field);
    for (int c = 1; c <= 29; ++c) EXPECT_EQ(attr(4, c), 0x4B) << c;
    EXPECT_EQ(Video.cursor_row, 4);
    // The first blank of the field is at the number of typed characters, which is where the next
    // one will go.
    EXPECT_EQ(Video.cursor_col, 18 + static_cast<int>(std::string(s.field).find(' ')));
  }
}

TEST_F(SelectByName, AnEndingKeyIsConsumedAndRowThreeComesBack) {
  show_sample();
  keys("ARCHI\rB");
  select_by_name(FileTags);
  expect_bar_on(7, "ARCHIVE.ARC");
  EXPECT_EQ(keyboard_pending(), 1);
  expect_row_restored(16, "   Filename       Size       Date      Time");

  // The B left over from above is still queued, so the first pass types BB: the second B is
  // refused and the bar stays on BETA. Escape, blank and Tab lie outside the name characters 0x21
  // to 0x7E and end the prompt as Enter does.
  for (int ending : {27, 32, 9}) {
    keys("B");
    key(ending);
    select_by_name(FileTags);
    expect_bar_on(8, "BETA.ARC");
  }
}

TEST_F(SelectByName, ARefusedCharacterIsMarkedAndChangesNothing) {
  show_sample();
  int beeps = sound_beep_count();
  type("ARCHX");
  EXPECT_EQ(sound_beep_count(), beeps + 1);
  // The star is overwritten with a blank right after the beep, so only the screen kept at the beep
  // still shows it. X is the fifth character, hence window column 16 + 5 = 21, screen column 22.
  const VideoMemory& at_beep = sound_last_beep_screen();
  EXPECT_EQ(at_beep.cells[4][22].ch, '*');
  EXPECT_EQ(at_beep.cells[4][22].attr, 0x0E);
  EXPECT_EQ(field(), "ARCH        ");
  EXPECT_EQ(attr(4, 22), 0x4B);
  expect_bar_on(6, "ARCH2.ARC");
  EXPECT_EQ(Video.cursor_col, 22);
}

TEST_F(SelectByName, AThirteenthCharacterIsAlwaysRefused) {
  show_files({"abcdefgh.arc"});
  // The first 12 characters match the whole name. X makes 13, which find_entry refuses by length
  // before comparing anything.
  type("ABCDEFGH.ARCX");
  EXPECT_EQ(field(), "ABCDEFGH.ARC");
  EXPECT_EQ(sound_last_beep_screen().cells[4][30].ch, '*');
}

TEST_F(SelectByName, BackspaceToEmptyGoesToTheFirstEntry) {
  show_sample();
  type("AR\b\b");
  expect_bar_on(5, "AAA.ARC");
  EXPECT_EQ(field(), "            ");

  show_sample();
  type("Z\r");
  expect_bar_on(9, "ZED.ARC");
  // This is a new prompt with nothing typed. Backspace has nothing to remove, but the empty name
  // still matches entry 0, so the bar leaves ZED.
  type("\b");
  expect_bar_on(5, "AAA.ARC");
}

TEST_F(SelectByName, LowerCaseFindsUpperCaseAndOtherExtendedKeysAreIgnored) {
  show_sample();
  type("archi");
  EXPECT_EQ(selected_name(), "ARCHIVE.ARC");
  EXPECT_EQ(field(), "ARCHI       ");

  show_sample();
  keys("ARCHI");
  ext(kScanLeft);
  ext(kScanUp);
  ext(kScanF1);
  keys("\r");
  int beeps = sound_beep_count();
  select_by_name(FileTags);
  EXPECT_EQ(selected_name(), "ARCH2.ARC");
  EXPECT_EQ(sound_beep_count(), beeps);
}

// The aliases of long names hold ~, and names may hold { } and the backquote.
TEST_F(SelectByName, AliasesAndBracesAreTypedAsShown) {
  show_files({"Long Folder.arc", "Long Forest.arc", "{x}.arc", "`q.arc"});
  type("longfo~2");
  EXPECT_EQ(selected_name(), "LONGFO~2.ARC");
  EXPECT_EQ(field(), "LONGFO~2    ");
  // The new prompt starts empty, so these backspaces only bring the bar to entry 0 before the
  // brace is searched.
  type("\x08\x08\x08\x08\x08\x08\x08\x08{");
  EXPECT_EQ(selected_name(), "{X}.ARC");
  type("\x08`");
  EXPECT_EQ(selected_name(), "`Q.ARC");
}

TEST_F(SelectByName, AMatchOffThePageScrollsItOntoTheLastRow) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "f%02d.arc", i);
    names.push_back(n);
  }
  show_files(names);
  // F finds entry 0, and F3 already finds entry 30, which is off the page: the new top is 30 - 17
  // = 13 and the bar goes to row 22. The final 0 finds the same entry, now on the page, at row 30
  // + 5 - 13 = 22.
  type("F30\r");
  EXPECT_EQ(ListView.top, 13);
  expect_bar_on(22, "F30.ARC");
  EXPECT_EQ(text(6, 18, 7), "F13.ARC");

  type("F02\r");  // above the page: back to the first page, on its own row
  EXPECT_EQ(ListView.top, 0);
  expect_bar_on(7, "F02.ARC");
  EXPECT_EQ(text(6, 18, 7), "F00.ARC");

  // The list rows are those of a full redraw of the same view.
  std::vector<std::string> rows;
  for (int r = 6; r <= 23; ++r) rows.push_back(row(r));
  draw_directory_screen(FileTags);
  for (int r = 6; r <= 23; ++r) EXPECT_EQ(row(r), rows[static_cast<size_t>(r - 6)]) << r;
}

TEST_F(SelectByName, InTheMemberList) {
  std::string bytes = listing_test::arc_member(2, "READ.ME", 1, 1, 0x21, 0) +
                      listing_test::arc_member(2, "RUN.EXE", 1, 1, 0x21, 0) + listing_test::arc_end();
  write_file(host_c("a.arc"), bytes);
  EXPECT_TRUE(SourceSpec.assign("C:\\A.ARC"));
  read_archive_directory();
  set_modes({ShellMode::Archive});
  ListView.text_col = 7;
  ListView.line_width = 64;
  draw_archive_screen(MemberTags);

  keys("RU\r");
  select_by_name(MemberTags);
  EXPECT_EQ(ListView.selected, 1);
  EXPECT_EQ(text(7, 8, 7), "RUN.EXE");
  // The bar covers one margin column on each side of the text: window columns 7 - 1 = 6 and 7 + 64
  // - 1 = 70, screen columns 7 and 71.
  EXPECT_EQ(attr(7, 7), 0x4B);
  EXPECT_EQ(attr(7, 71), 0x4B);
  expect_row_restored(9, "Filename     Sq Size   Length      Type       Date      Time");
}

}  // namespace
