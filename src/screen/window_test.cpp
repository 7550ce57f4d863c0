/*
 * Drives the window kit through its public calls and checks the result in Video, cell by cell or
 * as row text. The fixture starts each window test from a blank screen and default settings.
 * Restore tests follow one pattern: fill the screen, copy Video, open and draw, close, then
 * compare with the copy. A final test checks the bounds of video memory without any window.
 */
#include "screen/window.h"

#include <gtest/gtest.h>

#include <cstring>

#include "screen/video.h"

namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video_reset();
    wn_reset();
  }
  // Border characters and the failure countdown are global, so they are put back here too and
  // cannot leak into a later test.
  void TearDown() override { wn_reset(); }
};

// Fills the screen with a pattern so a restore can be checked cell by cell.
void fill_pattern() {
  // Adjacent cells differ in character: one column on moves 1 letter, one row down moves 7, both
  // modulo 26. A restore shifted by one cell would therefore show.
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c)
      video_put(r, c, static_cast<uint8_t>('A' + (r * 7 + c) % 26), static_cast<uint8_t>((r + c) % 128));
}

bool same_screen(const VideoMemory& a, const VideoMemory& b) {
  // A bytewise comparison works because Cell is two uint8_t members with no padding between them.
  return memcmp(a.cells, b.cells, sizeof a.cells) == 0 && a.cursor_row == b.cursor_row &&
         a.cursor_col == b.cursor_col;
}

TEST_F(WindowTest, CreateDrawsBorderClearsInteriorAndHidesCursor) {
  fill_pattern();
  // Interior 4 x 2 at row 2, column 5 gives a border over rows 2 to 5 and columns 5 to 10.
  WindowHandle w = wn_create(0, 2, 5, 4, 2, 0x1E, 0x1B);
  ASSERT_NE(w, 0);
  EXPECT_EQ(video_text(2, 5, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(video_text(3, 5, 6), "\xBA    \xBA");
  EXPECT_EQ(video_text(4, 5, 6), "\xBA    \xBA");
  EXPECT_EQ(video_text(5, 5, 6), "\xC8\xCD\xCD\xCD\xCD\xBC");
  EXPECT_EQ(video_attr(2, 5), 0x1B);
  EXPECT_EQ(video_attr(5, 10), 0x1B);
  EXPECT_EQ(video_attr(3, 6), 0x1E);
  EXPECT_EQ(video_attr(4, 9), 0x1E);
  // Just outside is untouched.
  EXPECT_EQ(video_text(2, 4, 1)[0], 'A' + (2 * 7 + 4) % 26);
  EXPECT_EQ(video_text(6, 5, 1)[0], 'A' + (6 * 7 + 5) % 26);
  EXPECT_EQ(Video.cursor_row, kScreenRows);
}

TEST_F(WindowTest, BoxCharsApplyToLaterWindows) {
  wn_boxchars(0xDA, 0xBF, 0xC4, 0xB3, 0xC0, 0xD9);
  WindowHandle w = wn_create(0, 0, 0, 2, 1, 3, 0);
  ASSERT_NE(w, 0);
  EXPECT_EQ(video_text(0, 0, 4), "\xDA\xC4\xC4\xBF");
  EXPECT_EQ(video_text(1, 0, 4), "\xB3  \xB3");
  EXPECT_EQ(video_text(2, 0, 4), "\xC0\xC4\xC4\xD9");
}

TEST_F(WindowTest, MainWindowCoversTheWholeScreen) {
  // The border adds 2 each way, so 78 x 23 fills exactly 80 x 25.
  WindowHandle w = wn_create(0, 0, 0, 78, 23, 3, 0);
  ASSERT_NE(w, 0);
  EXPECT_EQ(video_text(0, 79, 1), "\xBB");
  EXPECT_EQ(video_text(24, 0, 1), "\xC8");
  EXPECT_EQ(video_text(24, 79, 1), "\xBC");
  EXPECT_EQ(video_attr(12, 40), 3);
}

TEST_F(WindowTest, CloseRestoresScreenAndCursorOfOverlappingWindowsInReverseOrder) {
  fill_pattern();
  Video.cursor_row = 7;
  Video.cursor_col = 9;
  VideoMemory before = Video;
  WindowHandle a = wn_create(0, 3, 3, 20, 8, 0x17, 0x1B);
  wn_sync(a, 1);
  wn_locate(a, 2, 2);
  // Copied after the cursor moved to row 3 + 1 + 2 = 6, column 6, so closing b must bring back
  // that cursor too, not just the cells.
  VideoMemory with_a = Video;
  WindowHandle b = wn_create(0, 6, 15, 30, 10, 0x4E, 0x4F);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  wn_puts(b, 0, 0, "covering");
  // The first window opened is closed last, since the save of b contains the part of a that it
  // covers.
  wn_close(b);
  EXPECT_TRUE(same_screen(Video, with_a));
  wn_close(a);
  EXPECT_TRUE(same_screen(Video, before));
}

TEST_F(WindowTest, SaveRegionDrawsNothingAndRestorePutsBack) {
  fill_pattern();
  Video.cursor_row = 24;
  Video.cursor_col = 0;
  VideoMemory before = Video;
  WindowHandle s = wn_saveregion(0, 0, 0, 78, 23);
  ASSERT_NE(s, 0);
  EXPECT_TRUE(same_screen(Video, before));
  // Wipes cells and cursor, so the comparison below can only pass if the restore writes both.
  video_reset();
  wn_restore(s);
  EXPECT_TRUE(same_screen(Video, before));
}

TEST_F(WindowTest, ClosedOrFailedHandlesAreIgnored) {
  WindowHandle w = wn_create(0, 1, 1, 5, 1, 7, 7);
  wn_close(w);
  fill_pattern();
  VideoMemory before = Video;
  // One handle that stands for a failed open, one already closed and one that was not handed out.
  for (WindowHandle h : {0, w, 12345}) {
    wn_puts(h, 0, 0, "x");
    wn_putsa(h, 0, 0, "x", 0x4E);
    wn_titlea(h, "x", 7);
    wn_sync(h, 1);
    wn_locate(h, 0, 0);
    wn_color(h, 1, 1);
    wn_close(h);
    wn_restore(h);
  }
  EXPECT_TRUE(same_screen(Video, before));
}

TEST_F(WindowTest, HandlesAreNotReusedAfterClose) {
  WindowHandle a = wn_create(0, 1, 1, 5, 1, 7, 7);
  wn_close(a);
  WindowHandle b = wn_create(0, 1, 1, 5, 1, 7, 7);
  EXPECT_NE(a, b);
  wn_puts(a, 0, 0, "stale");
  // The interior of b starts at row 2, column 2, so the stale text would appear here if the old
  // handle reached it.
  EXPECT_EQ(video_text(2, 2, 5), "     ");
}

// The two rectangles do not overlap, which is why closing the older one first leaves the other
// intact.
TEST_F(WindowTest, OutOfOrderCloseRestoresOnlyItsOwnSave) {
  WindowHandle a = wn_create(0, 0, 0, 10, 3, 0x17, 0x17);
  WindowHandle b = wn_create(0, 10, 20, 10, 3, 0x4E, 0x4E);
  wn_close(a);
  EXPECT_EQ(video_row_text(1), std::string(80, ' '));
  EXPECT_EQ(video_attr(1, 1), 7);
  EXPECT_EQ(video_text(10, 20, 1), "\xC9");
  wn_close(b);
  EXPECT_EQ(video_text(10, 20, 1), " ");
}

TEST_F(WindowTest, FailAfterCountsSuccessfulOpens) {
  // The saveregion uses up the one permitted open; the countdown then stays at 0, so both later
  // calls fail until it is set negative.
  wn_fail_after(1);
  EXPECT_NE(wn_saveregion(0, 0, 0, 78, 23), 0);
  EXPECT_EQ(wn_create(0, 1, 1, 5, 5, 7, 7), 0);
  EXPECT_EQ(wn_saveregion(0, 0, 0, 78, 23), 0);
  EXPECT_EQ(video_text(1, 1, 1), " ");  // the failed create drew nothing
  wn_fail_after(-1);
  EXPECT_NE(wn_create(0, 1, 1, 5, 5, 7, 7), 0);
}

TEST_F(WindowTest, PutsAtWindowPositionsIncludingTheBorderRows) {
  WindowHandle w = wn_create(0, 5, 10, 20, 4, 0x17, 0x1B);
  wn_puts(w, 0, 0, "first");
  wn_puts(w, -1, 2, "top");
  // Row 4 equals the height, so the text lands on the bottom border, screen row 5 + 1 + 4 = 10.
  wn_puts(w, 4, 2, "bottom");
  wn_putsa(w, 1, -1, "<", 0x4E);
  EXPECT_EQ(video_text(6, 11, 5), "first");
  EXPECT_EQ(video_attr(6, 11), 0x17);
  EXPECT_EQ(video_text(5, 13, 3), "top");
  EXPECT_EQ(video_attr(5, 13), 0x17);
  EXPECT_EQ(video_text(10, 13, 6), "bottom");
  EXPECT_EQ(video_text(7, 10, 1), "<");
  EXPECT_EQ(video_attr(7, 10), 0x4E);
  wn_color(w, 0x1E, 0x1E);
  wn_puts(w, 2, 0, "yellow");
  EXPECT_EQ(video_attr(8, 11), 0x1E);
}

// A text longer than its window stops at the right border, and closing the
// window leaves the screen exactly as it was.
TEST_F(WindowTest, PutsAreClippedToTheWindowWithItsBorder) {
  fill_pattern();
  VideoMemory before = Video;
  WindowHandle w = wn_create(0, 10, 20, 8, 3, 0x17, 0x1B);
  // Starts at screen column 20 + 1 + 2 = 23 and the right border is column 29, which leaves room
  // for 7 characters.
  wn_puts(w, 1, 2, "C:\\ONE\\TWO\\THREE\\FOUR\\FIVE\\SIX\\SEVEN");
  // Starts at screen column 16, so four of the five "<" are dropped and the fifth lands on the
  // left border at column 20.
  wn_putsa(w, 2, -5, "<<<<<left", 0x4E);
  wn_puts(w, 3, 0, "bottom border and on");
  wn_puts(w, 4, 0, "below the window");
  wn_puts(w, -2, 0, "above the window");
  EXPECT_EQ(video_text(12, 23, 7), "C:\\ONE\\");  // to the right border, included
  EXPECT_EQ(video_text(13, 20, 5), "<left");
  EXPECT_EQ(video_text(14, 21, 9), "bottom bo");
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) {
      // The rectangle with its border: 3 + 2 rows from 10 and 8 + 2 columns from 20.
      bool inside = r >= 10 && r <= 14 && c >= 20 && c <= 29;
      if (!inside) {
        ASSERT_EQ(Video.cells[r][c].ch, before.cells[r][c].ch) << r << "," << c;
      }
    }
  wn_close(w);
  EXPECT_TRUE(same_screen(Video, before));
}

TEST_F(WindowTest, PutsDoNotWrap) {
  WindowHandle w = wn_create(0, 20, 70, 5, 2, 0x17, 0x1B);
  wn_puts(w, 0, 0, "0123456789ABCDEF");
  // Columns 71 to 75 are the interior and 76 is the border, so six of the sixteen characters
  // remain.
  EXPECT_EQ(video_text(21, 71, 6), "012345");  // the interior and the border
  EXPECT_EQ(video_text(22, 0, 8), "        ");  // nothing wrapped
}

TEST_F(WindowTest, SyncedCursorFollowsLocateAndText) {
  WindowHandle w = wn_create(0, 3, 10, 30, 5, 0x17, 0x1B);
  wn_locate(w, 1, 1);
  EXPECT_EQ(Video.cursor_row, kScreenRows);  // not synchronised yet
  wn_sync(w, 1);
  // Turning sync on moves the cursor at once to the place located earlier: 3 + 1 + 1 = 5 and 10 +
  // 1 + 1 = 12.
  EXPECT_EQ(Video.cursor_row, 5);
  EXPECT_EQ(Video.cursor_col, 12);
  wn_puts(w, 2, 3, "abcd");
  EXPECT_EQ(Video.cursor_row, 6);
  // Text starts at column 10 + 1 + 3 = 14 and the cursor stops just after its four characters.
  EXPECT_EQ(Video.cursor_col, 14 + 4);
  wn_locate(w, 0, 5);
  EXPECT_EQ(Video.cursor_row, 4);
  EXPECT_EQ(Video.cursor_col, 16);
  // From here the window's own cursor still moves, but the hardware cursor must stay at row 4,
  // column 16.
  wn_sync(w, 0);
  wn_puts(w, 3, 0, "xyz");
  wn_locate(w, 0, 0);
  EXPECT_EQ(Video.cursor_row, 4);
  EXPECT_EQ(Video.cursor_col, 16);
}

TEST_F(WindowTest, TitleCentredOnTopBorderOrNotAtAll) {
  struct Case {
    int width;
    const char* title;
    int col;  // screen column of the first character, -1: not written
  };
  const Case cases[] = {
      {20, "ab", 10 + 11 - 1},   // (20 + 2) / 2 - 2 / 2
      {20, "abc", 10 + 11 - 1},  // odd length: the half rounds down
      {21, "abcd", 10 + 11 - 2},
      {4, "abcdef", 10},  // exactly width + 2 fills the border line
      {4, "abcdefg", -1},
  };
  for (const Case& c : cases) {
    video_reset();
    wn_reset();
    WindowHandle w = wn_create(0, 2, 10, c.width, 3, 0x17, 0x1B);
    std::string before = video_row_text(2);
    wn_titlea(w, c.title, 0x4F);
    std::string len_text = c.title;
    if (c.col < 0) {
      EXPECT_EQ(video_row_text(2), before) << c.title;
      continue;
    }
    EXPECT_EQ(video_text(2, c.col, static_cast<int>(len_text.size())), len_text) << c.title;
    EXPECT_EQ(video_attr(2, c.col), 0x4F) << c.title;
    // A title that starts at column 10 covers the corner itself, so there is no border line to its
    // left to check.
    if (c.col > 10) {
      EXPECT_EQ(video_text(2, c.col - 1, 1), "\xCD") << c.title;
    }
  }
}

TEST(VideoTest, WritesOutsideTheScreenAreIgnored) {
  video_reset();
  video_put(-1, 0, 'x', 7);
  video_put(25, 0, 'x', 7);
  video_put(0, 80, 'x', 7);
  video_put(0, -1, 'x', 7);
  // The last valid cell, which shows that the bounds test does not cut off one row or column too
  // many.
  video_put(24, 79, 'z', 0x4E);
  for (int r = 0; r < kScreenRows; ++r) EXPECT_EQ(video_row_text(r).find('x'), std::string::npos);
  // Five characters are asked for, but only the first is on the screen.
  EXPECT_EQ(video_text(24, 79, 5), "z");
  EXPECT_EQ(video_attr(24, 79), 0x4E);
  EXPECT_EQ(video_attr(25, 0), 0);
}

}  // namespace
