/*
 * Checks the console calls against Video's cells and cursor, and the output calls against a
 * capture string or a redirected stdout. The fixture starts each test from a reset screen and
 * attribute, because both are global. Coordinates passed to the console are 1-based with the
 * column first, while the video helpers used for checking take 0-based row and column.
 */
#include "screen/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "screen/video.h"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video_reset();
    console_reset();
  }
  // Drops the sink before the next test, since it may point to a string local to the test that has
  // just ended.
  void TearDown() override { console_capture(nullptr); }
};

TEST_F(ConsoleTest, LocateIsOneBasedColumnFirstAndMovesTheCursor) {
  console_locate(1, 1);
  EXPECT_EQ(Video.cursor_row, 0);
  EXPECT_EQ(Video.cursor_col, 0);
  console_locate(80, 25);
  EXPECT_EQ(Video.cursor_row, 24);
  EXPECT_EQ(Video.cursor_col, 79);
}

TEST_F(ConsoleTest, ClearToEndOfLineUsesTheBackgroundSet) {
  for (int c = 0; c < kScreenCols; ++c) video_put(2, c, 'x', 0x1E);
  console_set_background(4);
  // Column 11, row 3 is cell (2, 10), so columns 0-9 must keep their x and attribute 0x1E.
  console_locate(11, 3);
  console_clear_to_eol();
  EXPECT_EQ(video_text(2, 0, 10), "xxxxxxxxxx");
  EXPECT_EQ(video_text(2, 10, 70), std::string(70, ' '));
  EXPECT_EQ(video_attr(2, 9), 0x1E);
  EXPECT_EQ(video_attr(2, 10), 0x47);
  EXPECT_EQ(video_attr(2, 79), 0x47);
  EXPECT_EQ(video_row_text(3), std::string(80, ' '));
  EXPECT_EQ(Video.cursor_col, 10);
  // The cursor has not moved, so the same cells are blanked again: 0x47 with its background bits
  // cleared is 0x07.
  console_set_background(0);
  console_clear_to_eol();
  EXPECT_EQ(video_attr(2, 10), 0x07);
}

TEST_F(ConsoleTest, ClearToEndOfLineWithCursorOffScreenWritesNothing) {
  // Gives row 25, column 80, just past the last cell; the second call gives row -1, just before
  // the first.
  console_locate(81, 26);
  console_clear_to_eol();
  console_locate(1, 0);
  console_clear_to_eol();
  for (int r = 0; r < kScreenRows; ++r) EXPECT_EQ(video_attr(r, 0), 7);
}

TEST_F(ConsoleTest, CopyOutAndInRoundTripARectangle) {
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c) video_put(r, c, static_cast<uint8_t>('a' + (r + c) % 26), static_cast<uint8_t>(r));
  // Two rows of 61 columns (10 to 70 inclusive), two bytes a cell; the second row therefore begins
  // at byte 122.
  uint8_t buf[2 * 61 * 2];
  screen_copy_out(10, 6, 70, 7, buf);
  // Row 6 column 10, counted from 1, is screen row 5 column 9.
  EXPECT_EQ(buf[0], 'a' + (5 + 9) % 26);
  EXPECT_EQ(buf[1], 5);
  EXPECT_EQ(buf[2 * 61], 'a' + (6 + 9) % 26);
  // A full copy of the screen, needed because the next loop overwrites both rows.
  VideoMemory before = Video;
  for (int r = 5; r <= 6; ++r)
    for (int c = 0; c < kScreenCols; ++c) video_put(r, c, ' ', 0x47);
  screen_copy_in(10, 6, 70, 7, buf);
  for (int r = 5; r <= 6; ++r) {
    for (int c = 9; c <= 69; ++c) {
      EXPECT_EQ(Video.cells[r][c].ch, before.cells[r][c].ch);
      EXPECT_EQ(Video.cells[r][c].attr, before.cells[r][c].attr);
    }
    // Columns 8 and 70 border the rectangle and must keep the overwritten attribute.
    EXPECT_EQ(video_attr(r, 8), 0x47);
    EXPECT_EQ(video_attr(r, 70), 0x47);
  }
}

TEST_F(ConsoleTest, CaptureTakesEverythingIncludingTheModeSequence) {
  std::string out;
  console_capture(&out);
  console_write("one ");
  console_text_mode();
  console_printf("%s %d\n", "two", 2);
  console_flush();
  EXPECT_EQ(out, "one \x1b[=3htwo 2\n");
}

// Standard output into a file for the length of the test.
class StdoutToFile {
 public:
  StdoutToFile() {
    // Text already buffered must leave before the descriptor is switched, or it would land in the
    // file.
    fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    file_ = tmpfile();
    dup2(fileno(file_), STDOUT_FILENO);
  }
  std::string text() {
    fflush(stdout);
    std::string s;
    rewind(file_);
    int ch;
    while ((ch = fgetc(file_)) != EOF) s += static_cast<char>(ch);
    return s;
  }
  // Flushes while descriptor 1 still points to the file, then restores the saved one; the other
  // order would send leftover text to the real output.
  ~StdoutToFile() {
    fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    fclose(file_);
  }

 private:
  int saved_;
  FILE* file_;
};

// No sink is set here, so the text passes through the terminal layer to descriptor 1.
TEST_F(ConsoleTest, TextModeWritesNothingWithoutATerminal) {
  StdoutToFile file;
  console_write("before ");
  console_text_mode();
  console_write("after\n");
  console_write("an escape \x1b[=3h of the text is text");
  console_flush();
  EXPECT_EQ(file.text(), "before after\nan escape \x1b[=3h of the text is text");
}

}  // namespace
