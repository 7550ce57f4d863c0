/*
 * Checks the direct screen calls on a pattern in which each of the first six rows has its own
 * digit and attribute, so a moved cell shows which row it came from. The scroll tests read one
 * column more on either side of the rectangle to prove that the neighbours stay put.
 */
#include "screen/direct.h"

#include <gtest/gtest.h>

#include "screen/video.h"

namespace {

// Rows 0-5 hold "r0".."r5" at columns 10-11 on attribute 0x10 + row.
void fill_rows() {
  // The reset leaves rows 6 and below without the pattern.
  video_reset();
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < kScreenCols; ++c) video_put(r, c, static_cast<uint8_t>('0' + r), static_cast<uint8_t>(0x10 + r));
}

TEST(DirectTest, ScreenClearBlanksAllButKeepsCursor) {
  fill_rows();
  Video.cursor_row = 4;
  Video.cursor_col = 7;
  screen_clear(3);
  for (int r = 0; r < kScreenRows; ++r) {
    EXPECT_EQ(video_row_text(r), std::string(80, ' '));
    EXPECT_EQ(video_attr(r, 79), 3);
  }
  EXPECT_EQ(Video.cursor_row, 4);
  EXPECT_EQ(Video.cursor_col, 7);
}

TEST(DirectTest, CursorOffPutsItBelowTheScreen) {
  cursor_off();
  EXPECT_EQ(Video.cursor_row, 25);
  EXPECT_EQ(Video.cursor_col, 80);
}

TEST(DirectTest, ScrollUpMovesTheRectangleOnlyAndFillsTheFreedRow) {
  fill_rows();
  // Rows 1-4, columns 10-12. In the five columns read from 9, only the middle three change, so row
  // 1 reads 12221.
  scroll_rows_up(1, 1, 10, 4, 12, 0x00);
  EXPECT_EQ(video_text(0, 9, 5), "00000");
  EXPECT_EQ(video_text(1, 9, 5), "12221");
  EXPECT_EQ(video_text(2, 9, 5), "23332");
  EXPECT_EQ(video_text(3, 9, 5), "34443");
  EXPECT_EQ(video_text(4, 9, 5), "4   4");
  EXPECT_EQ(video_text(5, 9, 5), "55555");
  // The attribute travels with its character: row 2's 0x12 is now in row 1, while column 9 keeps
  // 0x11.
  EXPECT_EQ(video_attr(1, 10), 0x12);
  EXPECT_EQ(video_attr(1, 9), 0x11);
  EXPECT_EQ(video_attr(4, 11), 0x00);
}

TEST(DirectTest, ScrollDownMovesTheRectangleOnlyAndFillsTheFreedRow) {
  fill_rows();
  // With a count of 2, rows 1 and 2 land in rows 3 and 4, and the two rows they left turn blank in
  // 0x4E.
  scroll_rows_down(2, 1, 10, 4, 12, 0x4E);
  EXPECT_EQ(video_text(1, 9, 5), "1   1");
  EXPECT_EQ(video_text(2, 9, 5), "2   2");
  EXPECT_EQ(video_text(3, 9, 5), "31113");
  EXPECT_EQ(video_text(4, 9, 5), "42224");
  EXPECT_EQ(video_text(5, 9, 5), "55555");
  EXPECT_EQ(video_attr(2, 12), 0x4E);
  EXPECT_EQ(video_attr(3, 12), 0x11);
}

TEST(DirectTest, ScrollByTheWholeHeightOrZeroBlanksTheRectangle) {
  // The height is 4, so these are the zero, exact and oversized counts. The pattern is refilled
  // before each scroll so that blanks cannot be left over from the previous one.
  for (int rows : {0, 4, 9}) {
    fill_rows();
    scroll_rows_up(rows, 1, 10, 4, 12, 0x07);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(video_text(r, 10, 3), "   ") << rows;
    fill_rows();
    scroll_rows_down(rows, 1, 10, 4, 12, 0x07);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(video_text(r, 10, 3), "   ") << rows;
  }
}

TEST(DirectTest, ScrollPastTheScreenEdgeStaysInside) {
  fill_rows();
  // Clips to rows 0-24 and columns 75-79. Column 74 of row 0 therefore keeps its 0, and the five
  // columns beside it take row 1's digit.
  scroll_rows_up(1, -3, 75, 30, 90, 0x07);
  EXPECT_EQ(video_text(0, 74, 6), "011111");
  EXPECT_EQ(video_text(24, 75, 5), "     ");
}

}  // namespace
