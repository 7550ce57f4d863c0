#include "listing/selection_bar.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "listing/directory_screen.h"
#include "listing/file_table.h"
#include "listing/listing_test_support.h"
#include "screen/video.h"
#include "support/fixture.h"

namespace {

using listing_test::Picture;

enum class Key { Up, Down, PgUp, PgDn, Home, End };

class SelectionBar : public MivoTest {
 protected:
  // A file list of n entries F000.ARC ... on the directory screen, the bar
  // on the first entry.
  void show_list(int n) {
    for (int i = 0; i < n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%03d.ARC", i);
      // Every column differs from the entry before, the last one too.
      uint16_t time = static_cast<uint16_t>(((i % 24) << 11) | ((i % 60) << 5));
      FileTable.push_back(listing_test::listed_file(name, static_cast<uint32_t>(i), 0x21, time));
    }
    ListView.count = n;
    EXPECT_TRUE(SourceSpec.assign("C:\\*.ARC"));
    ListView.selected = 0;
    ListView.bar_row = 5;
    ListView.top = 0;
    draw_directory_screen(FileTags);
  }

  // The keys as the command loop calls the operations, with its guards.
  void press(Key k) {
    const ListViewFields& v = ListView;
    switch (k) {
      case Key::Up:
        if (v.bar_row > 5 || v.top > 0) bar_up(FileTags);
        break;
      case Key::Down:
        if (v.bar_row < 22 || (v.count > 18 && v.top < v.count - 18)) bar_down(FileTags);
        break;
      case Key::PgUp:
        for (int i = 0; i < 17; ++i)
          if (ListView.bar_row > 5 || ListView.top > 0) scroll_back(FileTags);
        break;
      case Key::PgDn:
        for (int i = 0; i < 17; ++i) scroll_forward(FileTags);
        break;
      case Key::Home:
        if (v.top > 0 || v.bar_row > 5) go_top(FileTags);
        break;
      case Key::End:
        go_bottom(FileTags);
        break;
    }
  }
  void press(Key k, int times) {
    for (int i = 0; i < times; ++i) press(k);
  }

  // The screen as the user sees it: a blank shows only its background, so
  // a blank margin in light red on black looks as one in cyan on black.
  static Picture seen() {
    Picture p;
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenCols; ++c) {
        Cell cell = Video.cells[r][c];
        uint8_t a = cell.ch == ' ' ? cell.attr & 0x70 : cell.attr;
        p.put(r, c, std::string(1, static_cast<char>(cell.ch)), a);
      }
    return p;
  }

  // The view is where expected, and the screen painted row by row looks as
  // a full redraw of that view.
  void expect_view(int selected, int bar_row, int top) {
    EXPECT_EQ(ListView.selected, selected);
    EXPECT_EQ(ListView.bar_row, bar_row);
    EXPECT_EQ(ListView.top, top);
    Picture painted = seen();
    draw_directory_screen(FileTags);
    Picture redrawn = seen();
    for (int r = 0; r < kScreenRows; ++r) {
      EXPECT_EQ(painted.text[r], redrawn.text[r]) << "screen row " << r;
      EXPECT_EQ(listing_test::hex_attrs(painted.attrs[r]), listing_test::hex_attrs(redrawn.attrs[r]))
          << "attributes of screen row " << r;
    }
  }

  // Row of entry i's name on the screen.
  std::string name_on_row(int window_row) const { return text(window_row + 1, 18, 8); }
};

TEST_F(SelectionBar, ShortListWrapsDownwardButNotUpward) {
  for (int n : {5, 17}) {
    SCOPED_TRACE(n);
    show_list(n);
    press(Key::Down, n - 1);
    expect_view(n - 1, n + 4, 0);
    press(Key::Down);
    expect_view(0, 5, 0);
    press(Key::Up);
    expect_view(0, 5, 0);
    // Called without the guard it leaves everything in place.
    bar_up(FileTags);
    expect_view(0, 5, 0);
  }
}

TEST_F(SelectionBar, EighteenEntriesNeitherWrapNorPage) {
  show_list(18);
  press(Key::Down, 17);
  expect_view(17, 22, 0);
  press(Key::Down);
  bar_down(FileTags);
  press(Key::PgDn);
  press(Key::End);
  press(Key::PgUp);
  expect_view(17, 22, 0);
  press(Key::Up, 12);
  press(Key::Home);
  expect_view(0, 5, 0);
}

TEST_F(SelectionBar, PageStepsStopAtTheEndsAndKeepTheBarRow) {
  show_list(30);
  press(Key::Down, 5);
  expect_view(5, 10, 0);
  press(Key::PgDn);  // only 12 rows are left to scroll
  expect_view(17, 10, 12);
  EXPECT_EQ(name_on_row(5), "F012.ARC");
  EXPECT_EQ(name_on_row(22), "F029.ARC");
  press(Key::End);  // the last page is shown: the bar stays
  expect_view(17, 10, 12);
  press(Key::PgUp);
  expect_view(5, 10, 0);
  press(Key::End);
  expect_view(29, 22, 12);
  press(Key::Home);
  expect_view(0, 5, 0);
}

TEST_F(SelectionBar, DownOnTheLastRowScrollsTheListByOneRow) {
  show_list(30);
  press(Key::Down, 17);
  expect_view(17, 22, 0);
  // A mark inside the list rectangle (on the blanks after a name) moves up
  // with the rows: the list is scrolled, not redrawn.
  Video.cells[10][30].ch = '@';
  press(Key::Down);
  EXPECT_EQ(Video.cells[9][30].ch, '@');
  Video.cells[9][30].ch = ' ';
  expect_view(18, 22, 1);
  EXPECT_EQ(name_on_row(22), "F018.ARC");

  press(Key::Down, 11);
  expect_view(29, 22, 12);
  press(Key::Down);  // the end of the list
  bar_down(FileTags);
  scroll_forward(FileTags);
  expect_view(29, 22, 12);

  press(Key::Up, 17);
  expect_view(12, 5, 12);
  press(Key::Up);
  expect_view(11, 5, 11);
  EXPECT_EQ(name_on_row(5), "F011.ARC");
}

TEST_F(SelectionBar, AMoveWithinThePageRepaintsOnlyTheTwoRows) {
  show_list(30);
  Video.cells[15][30].ch = '@';
  press(Key::Down);
  press(Key::Up);
  press(Key::Down);
  EXPECT_EQ(Video.cells[15][30].ch, '@');
  Video.cells[15][30].ch = ' ';
  expect_view(1, 6, 0);
}

TEST_F(SelectionBar, ThreeHundredEntriesFromEndToEnd) {
  show_list(300);
  press(Key::PgDn, 16);
  expect_view(272, 5, 272);
  press(Key::PgDn);  // 10 rows left
  expect_view(282, 5, 282);
  press(Key::PgDn);
  expect_view(282, 5, 282);
  press(Key::Home);
  expect_view(0, 5, 0);
  press(Key::End);
  expect_view(299, 22, 282);
  EXPECT_EQ(name_on_row(22), "F299.ARC");
  press(Key::PgUp);
  expect_view(282, 22, 265);
}

TEST_F(SelectionBar, TagsOnAndOffThePage) {
  show_list(40);
  toggle_tag(FileTags);
  EXPECT_EQ(FileTags.flags[0], 1);
  EXPECT_EQ(ShellState.tagged_count, 1);
  EXPECT_EQ(text(1, 77, 3), " T ");
  EXPECT_EQ(attr(1, 77), 0x1C);
  EXPECT_EQ(attr(6, 17), 0x1C);  // the tagged bar
  expect_view(0, 5, 0);

  toggle_tag(FileTags);  // and again: as before
  EXPECT_EQ(FileTags.flags[0], 0);
  EXPECT_EQ(ShellState.tagged_count, 0);
  EXPECT_EQ(text(1, 77, 3), "   ");
  EXPECT_EQ(attr(1, 77), 0x0C);
  expect_view(0, 5, 0);

  toggle_tag(FileTags);
  press(Key::Down, 3);
  toggle_tag(FileTags);
  press(Key::Down);
  expect_view(4, 9, 0);
  EXPECT_EQ(attr(9, 18), 0x0C);  // entry 3, tagged, off the bar
  press(Key::Down, 13);
  toggle_tag(FileTags);
  press(Key::Down, 3);
  toggle_tag(FileTags);
  press(Key::End);
  toggle_tag(FileTags);
  EXPECT_EQ(ShellState.tagged_count, 5);
  expect_view(39, 22, 22);

  // Entries 0, 3, 17 and 20 are off the page now: nothing is painted for
  // them, neither far off the screen nor over the rows above the list.
  Video.cells[7][30].ch = '@';
  untag_all(FileTags);
  EXPECT_EQ(Video.cells[7][30].ch, '@');
  Video.cells[7][30].ch = ' ';
  for (int i : {0, 3, 17, 20, 39}) EXPECT_EQ(FileTags.flags[i], 0) << i;
  EXPECT_EQ(ShellState.tagged_count, 0);
  EXPECT_EQ(text(1, 77, 3), "   ");
  expect_view(39, 22, 22);
  press(Key::Home);
  expect_view(0, 5, 0);
}

}  // namespace
