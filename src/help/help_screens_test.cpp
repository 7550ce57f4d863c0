/*
 * Checks the three help summaries against pictures of their windows, cell by cell, in both
 * characters and attributes. A test normally runs a summary with no key scripted, so that it stops
 * with its window still open, and then reads the simulated screen in Video. Other tests supply a
 * key and look at what is left after closing, at a window that cannot be opened, and at the border
 * characters a later window gets.
 */
#include "help/help_screens.h"

#include <cstring>
#include <string>

#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/window.h"
#include "state/globals.h"
#include "support/fixture.h"

namespace {

// The interiors, shade drawn as '#'. Attributes: s shade 0x18, Y 0x1E,
// c the rest of a key word 0x13, d a description 0x1B.
const char* const kFileListText[] = {
    "##################  MIVO 3.0 VALID COMMAND KEYS  ##################",
    "###################################################################",
    "##             #                                                 ##",
    "## ADD         # Add the highlighted file to an archive.         ##",
    "## FRESHEN     # Use the highlighted file to Freshen an archive. ##",
    "## MOVE        # Move the highlighted file into an archive.      ##",
    "## UPDATE      # Use the highlighted file to Update an archive.  ##",
    "## SELECT      # Select a file for processing.                   ##",
    "## TAG/UNTAG   # Tag files for batch processing. (toggle)        ##",
    "## N (untag)   # Untag all files.                                ##",
    "## CHANGE DIR  # Change to a new d:\\path\\*.*                     ##",
    "## <cr>        # View the contents of the highlighted archive.   ##",
    "## <esc>       # EXIT to DOS                                     ##",
    "## ALT-C,D,M   # Copy, Delete or Move the highlighted file       ##",
    "##             #                                                 ##",
    "###################################################################",
    "################  Press any key to return to MIVO  ################",
};
// One letter for each cell of the text above. Attributes follow the written text, not the visible
// letters: the last line's phrase ends in a space, so its run of d is 43 cells long, one more than
// can be seen, and the remaining 6 of the 49 panel cells stay Y.
const char* const kFileListAttr[] = {
    "ssssssssssssssssssYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYssssssssssssssssss",
    "sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss",
    "ssYYYYYYYYYYYYYsYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYccYYYYYYYYYsddddddddddddddddddddddddddddddddddddddddYYYYYYYYYss",
    "ssYYccccccYYYYYsddddddddddddddddddddddddddddddddddddddddddddddddYss",
    "ssYYcccYYYYYYYYsdddddddddddddddddddddddddddddddddddddddddddYYYYYYss",
    "ssYYcccccYYYYYYsdddddddddddddddddddddddddddddddddddddddddddddddYYss",
    "ssYYcccccYYYYYYsddddddddddddddddddddddddddddddYYYYYYYYYYYYYYYYYYYss",
    "ssYYccccccccYYYsdddddddddddddddddddddddddddddddddddddddddYYYYYYYYss",
    "ssYYccccccccYYYsdddddddddddddddddYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYcccccccccYYsddddddddddddddddddddddddddddYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYYYYYYYYYYYYsddddddddddddddddddddddddddddddddddddddddddddddYYYss",
    "ssYYYYYYYYYYYYYsddddddddddddYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYYYYYYYYYYYYsdddddddddddddddddddddddddddddddddddddddddddYYYYYYss",
    "ssYYYYYYYYYYYYYsYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss",
    "ssssssssssssssssYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYssssssssssssssss",
};
// The window is as wide as the file list's, but only 10 rows high: four command lines with a blank
// row above and below them.
const char* const kSourcePickerText[] = {
    "##################  MIVO 3.0 VALID COMMAND KEYS  ##################",
    "###################################################################",
    "##             #                                                 ##",
    "## TAG/UNTAG   # Tag files for batch processing. (toggle)        ##",
    "## N (untag)   # Untag all files.                                ##",
    "## <cr>        # Process the highlighted file                    ##",
    "## <esc>       # Cancel                                          ##",
    "##             #                                                 ##",
    "###################################################################",
    "################  Press any key to return to MIVO  ################",
};
// Rows 3 and 4 start their description at column 16 with a space of its own, so that cell is d.
// Rows 5 and 6 start at column 17 and leave column 16 as the blank's Y.
const char* const kSourcePickerAttr[] = {
    "ssssssssssssssssssYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYssssssssssssssssss",
    "sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss",
    "ssYYYYYYYYYYYYYsYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYccccccccYYYsdddddddddddddddddddddddddddddddddddddddddYYYYYYYYss",
    "ssYYccccccccYYYsdddddddddddddddddYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYYYYYYYYYYYYsYdddddddddddddddddddddddddddddYYYYYYYYYYYYYYYYYYYss",
    "ssYYYYYYYYYYYYYsYddddddYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYYYYYYYYYYYYsYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss",
    "ssssssssssssssssYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYssssssssssssssss",
};
// SAMPLE.ARC comes from the SourceSpec assigned in SetUp. The title and the closing line cannot be
// centred exactly in 74 columns: 31 characters leave 21 cells on the left and 22 on the right, and
// 35 characters leave 20 and 19.
const char* const kArchiveText[] = {
    "#####################  MIVO 3.0 VALID COMMAND KEYS  ######################",
    "##########################################################################",
    "##             #                                                        ##",
    "## ADD         # Add files to archive SAMPLE.ARC                        ##",
    "## FRESHEN     # Freshen archive SAMPLE.ARC                             ##",
    "## MOVE        # Move files into archive SAMPLE.ARC                     ##",
    "## UPDATE      # Update archive SAMPLE.ARC                              ##",
    "## SELECT      # Select a file for processing                           ##",
    "## DELETE      # Delete the highlighted file from archive SAMPLE.ARC    ##",
    "## EXTRACT     # Extract all files from archive SAMPLE.ARC              ##",
    "## X-TRACT     # Extract the highlighted file from archive SAMPLE.ARC   ##",
    "## PRINT       # Print the highlighted file                             ##",
    "## TAG/UNTAG   # Tag files for batch processing. (toggle)               ##",
    "## N (untag)   # Untag all files.                                       ##",
    "## VIEW        # View the contents of the highlighted file              ##",
    "## <cr>        # View the contents of the highlighted file              ##",
    "## <esc>       # Cancel                                                 ##",
    "##             #                                                        ##",
    "##########################################################################",
    "####################  Press any key to return to MIVO  ###################",
};
// Here all the descriptions start at column 17, so column 16 is Y on each command line.
const char* const kArchiveAttr[] = {
    "sssssssssssssssssssssYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYssssssssssssssssssssss",
    "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss",
    "ssYYYYYYYYYYYYYsYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYccYYYYYYYYYsYdddddddddddddddddddddddddddddddYYYYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYccccccYYYYYsYddddddddddddddddddddddddddYYYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYcccYYYYYYYYsYddddddddddddddddddddddddddddddddddYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYcccccYYYYYYsYdddddddddddddddddddddddddYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYcccccYYYYYYsYddddddddddddddddddddddddddddYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYcccccYYYYYYsYdddddddddddddddddddddddddddddddddddddddddddddddddddYYYYss",
    "ssYYccccccYYYYYsYdddddddddddddddddddddddddddddddddddddddddYYYYYYYYYYYYYYss",
    "ssYYccccccYYYYYsYddddddddddddddddddddddddddddddddddddddddddddddddddddYYYss",
    "ssYYccccYYYYYYYsYdddddddddddddddddddddddddddYYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYccccccccYYYsYddddddddddddddddddddddddddddddddddddddddYYYYYYYYYYYYYYYss",
    "ssYYccccccccYYYsYddddddddddddddddYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYcccYYYYYYYYsYddddddddddddddddddddddddddddddddddddddddddYYYYYYYYYYYYYss",
    "ssYYYYYYYYYYYYYsYddddddddddddddddddddddddddddddddddddddddddYYYYYYYYYYYYYss",
    "ssYYYYYYYYYYYYYsYddddddYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "ssYYYYYYYYYYYYYsYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYss",
    "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss",
    "ssssssssssssssssssssYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYsssssssssssssssssss",
};

// The geometry is written out again instead of being shared with the code under test, so a change
// made there alone makes these tests fail.
struct Frame {
  int col;  // screen column of the left border; the top border is on row 1
  // Width and height are those of the interior; the border adds one cell on each side.
  int width;
  int height;
};
constexpr Frame kFileListFrame = {5, 67, 17};
constexpr Frame kSourcePickerFrame = {5, 67, 10};
constexpr Frame kArchiveFrame = {2, 74, 20};

// 'd' has no case of its own: a letter other than s, Y and c stands for the description's 0x1B.
uint8_t attr_of(char code) {
  switch (code) {
    case 's': return 0x18;
    case 'Y': return 0x1E;
    case 'c': return 0x13;
    default: return 0x1B;
  }
}

class HelpScreens : public MivoTest {
 protected:
  // The base set-up runs first so that the border characters and the archive name set here are the
  // ones that stand when a test begins.
  void SetUp() override {
    MivoTest::SetUp();
    wn_boxchars(0xDA, 0xBF, 0xC4, 0xB3, 0xC0, 0xD9);
    EXPECT_TRUE(SourceSpec.assign("C:\\ARCS\\SAMPLE.ARC"));
  }

  // Shows the summary and stops while it waits for its key.
  void show(void (*screen)()) {
    // With the script empty, the read in close_on_any_key throws after everything has been drawn.
    // The exception leaves before the window is closed and HelpWindow is cleared, which is what
    // keeps the picture on the screen for the checks.
    try {
      screen();
      // Reached only when the summary returns by itself; by then its window is gone and the cell
      // checks would fail as well.
      ADD_FAILURE() << "the summary did not wait for a key";
    } catch (const KeyScriptEnded&) {
    }
    EXPECT_NE(HelpWindow, 0);
  }

  // Each row is collected into two strings before it is compared, so a failure prints the whole
  // row and not a single cell.
  void expect_cells(const Frame& f, const char* const* text_rows, const char* const* attr_rows) {
    for (int r = 0; r < f.height; ++r) {
      std::string shown, attrs;
      for (int c = 0; c < f.width; ++c) {
        // The interior begins one cell inside the border, at screen row 2. In the file list, the A
        // of ADD at window row 3, column 3 is therefore at row 5, column 9.
        const Cell cell = Video.cells[2 + r][f.col + 1 + c];
        shown += cell.ch == 0xB2 ? '#' : static_cast<char>(cell.ch);
        const char code = attr_rows[r][c];
        // A wrong attribute becomes '?', which is in none of the tables, so the printed row shows
        // where the mismatch is.
        attrs += cell.attr == attr_of(code) ? code : '?';
      }
      EXPECT_EQ(shown, text_rows[r]) << "row " << r;
      EXPECT_EQ(attrs, attr_rows[r]) << "row " << r;
    }
  }

  void expect_border(const Frame& f) {
    // For the file list these are rows 1 and 19, columns 5 and 73; for the archive summary, rows 1
    // and 22, columns 2 and 77.
    const int top = 1, bottom = 2 + f.height, left = f.col, right = f.col + f.width + 1;
    EXPECT_EQ(Video.cells[top][left].ch, 0xDA);
    EXPECT_EQ(Video.cells[top][right].ch, 0xBF);
    EXPECT_EQ(Video.cells[bottom][left].ch, 0xC0);
    EXPECT_EQ(Video.cells[bottom][right].ch, 0xD9);
    EXPECT_EQ(Video.cells[top][left + 1].ch, 0xC4);
    EXPECT_EQ(Video.cells[top + 1][left].ch, 0xB3);
    EXPECT_EQ(Video.cells[top][left].attr, 0x0B);
    EXPECT_EQ(Video.cells[bottom][right].attr, 0x0B);
    // The cells around the window are untouched.
    EXPECT_EQ(Video.cells[top][right + 1].attr, 0x07);
    EXPECT_EQ(Video.cells[bottom + 1][left].attr, 0x07);
  }
};

// The expected text says "the highlighted file", so this needs a tagged count of zero.
TEST_F(HelpScreens, FileListSummaryToTheCell) {
  show(help_file_list);
  expect_border(kFileListFrame);
  expect_cells(kFileListFrame, kFileListText, kFileListAttr);
}

TEST_F(HelpScreens, SourcePickerSummaryToTheCell) {
  show(help_source_picker);
  expect_border(kSourcePickerFrame);
  expect_cells(kSourcePickerFrame, kSourcePickerText, kSourcePickerAttr);
}

// The only one of the three summaries whose text also depends on SourceSpec.
TEST_F(HelpScreens, ArchiveSummaryToTheCell) {
  show(help_archive);
  expect_border(kArchiveFrame);
  expect_cells(kArchiveFrame, kArchiveText, kArchiveAttr);
}

struct TaggedLine {
  void (*screen)();
  Frame frame;
  int row;
  int column;  // of the description, in the window
  // Includes the trailing space where the selection phrase ends the line.
  const char* description;
};

// With tags every selection phrase changes; a twelve-character archive
// name still fits the panel.
const TaggedLine kTaggedLines[] = {
    {help_file_list, kFileListFrame, 3, 16, " Add the tagged files to an archive."},
    {help_file_list, kFileListFrame, 4, 16, " Use the tagged files to Freshen an archive."},
    {help_file_list, kFileListFrame, 5, 16, " Move the tagged files into an archive."},
    {help_file_list, kFileListFrame, 6, 16, " Use the tagged files to Update an archive."},
    {help_file_list, kFileListFrame, 13, 16, " Copy, Delete or Move the tagged files "},
    {help_source_picker, kSourcePickerFrame, 5, 17, "Process the tagged files "},
    {help_archive, kArchiveFrame, 3, 17, "Add files to archive ABCDEFGH.ARC"},
    {help_archive, kArchiveFrame, 6, 17, "Update archive ABCDEFGH.ARC"},
    {help_archive, kArchiveFrame, 8, 17, "Delete the tagged files from archive ABCDEFGH.ARC"},
    {help_archive, kArchiveFrame, 9, 17, "Extract all files from archive ABCDEFGH.ARC"},
    {help_archive, kArchiveFrame, 10, 17, "Extract the tagged files from archive ABCDEFGH.ARC"},
    {help_archive, kArchiveFrame, 11, 17, "Print the tagged files "},
    {help_archive, kArchiveFrame, 14, 17, "View the contents of the tagged files "},
    {help_archive, kArchiveFrame, 15, 17, "View the contents of the tagged files "},
};

// Any count other than zero selects the plural phrase; 2 stands for them all. The new SourceSpec
// has another folder as well, which must not show up in the lines.
TEST_F(HelpScreens, TaggedFilesAndALongArchiveName) {
  EXPECT_TRUE(SourceSpec.assign("D:\\SOME\\ABCDEFGH.ARC"));
  ShellState.tagged_count = 2;
  for (const TaggedLine& t : kTaggedLines) {
    SCOPED_TRACE(t.description);
    // show() leaves its window open, so each round needs a clean screen, a fresh window state and
    // an empty key script. Otherwise it would draw over the window of the round before.
    video_reset();
    wn_reset();
    wn_boxchars(0xDA, 0xBF, 0xC4, 0xB3, 0xC0, 0xD9);
    keyboard_script_begin();
    show(t.screen);
    const int screen_row = 2 + t.row;
    // One past the last cell of the blank panel: 5 + 1 + 67 - 2 = 71 for the file list and 2 + 1 +
    // 74 - 2 = 75 for the archive summary.
    const int panel_end = t.frame.col + 1 + t.frame.width - 2;  // two shade cells on the right
    const int start = t.frame.col + 1 + t.column;
    const int length = static_cast<int>(std::strlen(t.description));
    // Has to stop the test, because the difference is used as a length below and a negative one
    // would become a huge string size. The longest line here, 50 characters from column 20, ends
    // at 70 and leaves 5 cells.
    ASSERT_LE(start + length, panel_end);
    EXPECT_EQ(video_text(screen_row, start, length), t.description);
    // The rest of the panel must be blank, which catches a description that goes on after the
    // expected text.
    EXPECT_EQ(video_text(screen_row, start + length, panel_end - start - length),
              std::string(panel_end - start - length, ' '));
    for (int c = start; c < start + length; ++c) EXPECT_EQ(video_attr(screen_row, c), 0x1B) << c;
    // Past the text, the attribute is still the one the blank was drawn with.
    for (int c = start + length; c < panel_end; ++c) EXPECT_EQ(video_attr(screen_row, c), 0x1E) << c;
  }
}

TEST_F(HelpScreens, AnyKeyClosesAndLeavesTheScreenAsItWas) {
  // Row 10 lies under all three windows, so its letters and their attribute come back only if
  // closing restores what was covered.
  for (int c = 0; c < 80; ++c) video_put(10, c, static_cast<uint8_t>('a' + c % 26), 0x03);
  Video.cursor_row = 7;
  Video.cursor_col = 9;
  for (void (*screen)() : {help_file_list, help_source_picker, help_archive}) {
    // An ordinary key is one read and an extended key is two, so the two take different paths
    // through close_on_any_key.
    for (bool extended : {false, true}) {
      // Taken anew in each round, so that a difference is blamed on the summary that caused it.
      const VideoMemory before = Video;
      if (extended)
        ext(kScanUp);
      else
        key('q');
      screen();
      // A scan code left behind would be taken by the calling list as a command key.
      EXPECT_EQ(keyboard_pending(), 0);
      EXPECT_EQ(HelpWindow, 0);
      EXPECT_EQ(std::memcmp(before.cells, Video.cells, sizeof Video.cells), 0);
      // The comparison above covers the cells only, so the cursor is checked by itself.
      EXPECT_EQ(Video.cursor_row, 7);
      EXPECT_EQ(Video.cursor_col, 9);
    }
  }
}

TEST_F(HelpScreens, WindowThatCannotOpenEndsWithStatusOne) {
  for (void (*screen)() : {help_file_list, help_source_picker, help_archive}) {
    // Makes the very first window of the round fail.
    wn_fail_after(0);
    // Not meant to be read: it lets a summary that opens after all return, so that the status
    // check fails instead of the script running out.
    key('q');
    EXPECT_EQ(exit_status(screen), 1);
    EXPECT_EQ(out, "");
    wn_reset();
    // The q is still waiting, so the script is started again before the next summary.
    keyboard_script_begin();
  }
}

TEST_F(HelpScreens, SourcePickerPutsTheSingleLineBorderBack) {
  // Starts from the double-line set, so single lines further down can only come from
  // help_source_picker.
  wn_boxchars(0xC9, 0xBB, 0xCD, 0xBA, 0xC8, 0xBC);
  key('q');
  help_source_picker();
  // A window made after the summary has closed, since the border set matters when a border is
  // drawn. With 10 by 3 cells inside and its corner at row 12, column 20, its far corner is at row
  // 12 + 3 + 1 = 16, column 20 + 10 + 1 = 31.
  const WindowHandle w = wn_create(0, 12, 20, 10, 3, 0x07, 0x07);
  ASSERT_NE(w, 0);
  EXPECT_EQ(Video.cells[12][20].ch, 0xDA);
  EXPECT_EQ(Video.cells[12][21].ch, 0xC4);
  EXPECT_EQ(Video.cells[16][31].ch, 0xD9);
}

}  // namespace
