/*
 * Runs archive_picked_files with scripted keys and with picker_step as the command loop's step.
 * Each step first records in Seen what the picker shows, then acts on one key, so Seen tells how
 * often the loop turned and with what status line. The tests compare the logged PKARC lines, the
 * tags and the archive view that must be back afterwards. Running out of keys throws
 * KeyScriptEnded, which leaves the screen as it stood for the cell checks.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "archiver/archive_ops.h"
#include "archiver/archiver_test_fixture.h"
#include "listing/selection_bar.h"
#include "screen/direct.h"
#include "screen/keyboard.h"

namespace {

struct StepSeen {
  std::string status;  // MainWindow row 0
  uint8_t status_attr;
  bool picker_runs;  // the picker is the innermost mode
  bool archive_active;
  int16_t first_flag;  // FileTags of entry 0
};
std::vector<StepSeen> Seen;

// The picker level of the command loop, as the shell runs it: Enter
// confirms, Esc cancels, T tags, the arrows move the bar.
StepResult picker_step(TagTable& tags) {
  // Recorded before the key is read: the entry shows the state the earlier keys led to, not the
  // effect of this one.
  Seen.push_back({video_text(1, 1, 65), video_attr(1, 1), innermost_mode_is(ShellMode::SourcePicker),
                  archive_is_active(), FileTags.flags[0]});
  DrawAttr = 3;
  int k = read_key();
  // A 0 announces an extended key, whose scan code is the next read; both reads belong to one
  // step.
  if (k == 0) {
    int scan = read_key();
    if (scan == kScanDown) bar_down(tags);
    if (scan == kScanUp) bar_up(tags);
    return StepResult::Stay;
  }
  // Folds lower case to capitals, 't' (116) to 'T' (84), so both work as the tag key.
  if (k > 96) k -= 32;
  if (k == 13) return StepResult::Confirm;
  if (k == 27) {
    screen_clear(DrawAttr);
    return StepResult::Leave;
  }
  if (k == 'T') toggle_tag(tags);
  return StepResult::Stay;
}

class ArchivePickedFilesTest : public ArchiverTest {
 protected:
  void SetUp() override {
    ArchiverTest::SetUp();
    Seen.clear();
    EXPECT_TRUE(StartDir.assign("C:\\WORK"));
    for (const char* f : {"bar.c", "foo.c"}) write_file(host_c(std::string("work/") + f), "x");
    for (const char* f : {"f1.c", "f2.c", "f3.c"}) write_file(host_d(std::string("src/") + f), "x");
    write_arc(host_c("arcs/data.arc"), {"X.TXT", "Y.TXT"});
    // The bar starts on the second of two members, so a redraw from the top can be told from a bar
    // left alone.
    show_archive("C:\\ARCS", "C:\\ARCS\\DATA.ARC", 1);
  }
  // The mode list must be back to two entries: a picker mode left behind would show up as a third.
  void expect_archive_view_back() {
    EXPECT_STREQ(SourceSpec.c_str(), "C:\\ARCS\\DATA.ARC");
    EXPECT_STREQ(ListDir.c_str(), "C:\\ARCS");
    EXPECT_EQ(modes(), (std::vector<ShellMode>{ShellMode::FileList, ShellMode::Archive}));
    EXPECT_EQ(ListView.text_col, 7);
    EXPECT_EQ(ListView.line_width, 64);
  }
};

TEST_F(ArchivePickedFilesTest, FreshenWithTheHighlightedFileOfTheDefault) {
  write_arc(root + "/after.arc", {"X.TXT", "Y.TXT", "FOO.C"});
  // The archive is replaced by one of three members when the command runs, so the count of 3 below
  // can only come from reading it again.
  setenv("REPLACE_FROM", (root + "/after.arc").c_str(), 1);
  setenv("REPLACE_TO", host_c("arcs/data.arc").c_str(), 1);
  // Enter takes the default source, Down goes from BAR.C to FOO.C, Enter confirms.
  key('\r');
  ext(kScanDown);
  key('\r');
  archive_picked_files('F', picker_step);
  EXPECT_EQ(commands(), std::vector<std::string>{"PKARC -oct f C:\\ARCS\\DATA.ARC C:\\WORK\\FOO.C"});
  EXPECT_EQ(out, "\x1b[=3h");
  // One step for Down and one for Enter; the first Enter went to the prompt.
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_TRUE(Seen[0].picker_runs);
  EXPECT_FALSE(Seen[0].archive_active);
  expect_archive_view_back();
  // Read again and redrawn from the first member.
  EXPECT_EQ(ListView.count, 3);
  EXPECT_EQ(ListView.selected, 0);
  EXPECT_EQ(text(8, 8, 5), "FOO.C");
  EXPECT_EQ(attr(6, 8), 0x4B);
  EXPECT_EQ(text(1, 10, 16), "C:\\ARCS\\DATA.ARC");
}

TEST_F(ArchivePickedFilesTest, TaggedFilesOfATypedSource) {
  keys("d:\\src\\*.*\r");
  // Tagging leaves the bar where it is, so Down is needed to reach F2.C.
  key('t');
  ext(kScanDown);
  key('T');
  key('\r');
  archive_picked_files('A', picker_step);
  EXPECT_EQ(commands(), std::vector<std::string>{"PKARC -oct a C:\\ARCS\\DATA.ARC D:\\SRC\\F1.C D:\\SRC\\F2.C"});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FileTags.flags[i], 0);
  EXPECT_EQ(ShellState.tagged_count, 0);
  expect_archive_view_back();
}

TEST_F(ArchivePickedFilesTest, StatusLinesFollowTheTags) {
  struct StatusCase {
    char letter;
    std::string highlighted, tagged;
  };
  const std::vector<StatusCase> cases = {
      {'A', "Press <CR> to Add the highlighted file to archive DATA.ARC",
       "Press <CR> to Add the tagged files to archive DATA.ARC    "},
      {'F', "Press <CR> to Freshen archive DATA.ARC with the highlighted file.",
       "Press <CR> to Freshen archive DATA.ARC with the tagged files.    "},
      {'M', "Press <CR> to Move the highlighted file to archive DATA.ARC",
       "Press <CR> to Move the tagged files to archive DATA.ARC    "},
      {'U', "Press <CR> to Update archive DATA.ARC with the highlighted file.",
       "Press <CR> to Update archive DATA.ARC with the tagged files.    "},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.letter);
    Seen.clear();
    // Enter for the source, T to tag, T to untag, Esc: three steps, seen as untagged, tagged and
    // untagged again.
    keys("\rTT\x1b");
    archive_picked_files(c.letter, picker_step);
    ASSERT_EQ(Seen.size(), 3u);
    ASSERT_EQ(c.highlighted.size(), c.tagged.size());
    size_t n = c.highlighted.size();
    EXPECT_EQ(Seen[0].status.substr(0, n), c.highlighted);
    EXPECT_EQ(Seen[0].status_attr, 11);
    EXPECT_EQ(Seen[1].status.substr(0, n), c.tagged);
    EXPECT_EQ(Seen[1].status_attr, 12);
    EXPECT_EQ(Seen[2].status.substr(0, n), c.highlighted);
    EXPECT_EQ(Seen[2].status_attr, 11);
  }
  EXPECT_TRUE(commands().empty());
}

TEST_F(ArchivePickedFilesTest, StatusLineToTheCell) {
  keys("\r");
  EXPECT_THROW(archive_picked_files('A', picker_step), KeyScriptEnded);
  const std::string line = "Press <CR> to Add the highlighted file to archive DATA.ARC";
  expect_cells(1, 1, line, rep('C', line.size()));
  EXPECT_EQ(attr(6, 18), 0x4B);  // the picker's bar on its first entry
  EXPECT_EQ(text(6, 18, 5), "BAR.C");

  // The exception passed over put_back_archive_view, so the globals still describe the picker;
  // windows and archive list are set up anew.
  wn_reset();
  show_archive("C:\\ARCS", "C:\\ARCS\\DATA.ARC");
  keys("\rT");
  EXPECT_THROW(archive_picked_files('A', picker_step), KeyScriptEnded);
  const std::string tagged = "Press <CR> to Add the tagged files to archive DATA.ARC    ";
  expect_cells(1, 1, tagged, rep('R', tagged.size()));
}

TEST_F(ArchivePickedFilesTest, EscInThePickerRunsNothingAndReadsTheArchiveAgain) {
  ListView.selected = 1;
  keys("\rT\x1b");
  archive_picked_files('M', picker_step);
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(out, "");
  EXPECT_EQ(FileTags.flags[0], 0);
  expect_archive_view_back();
  EXPECT_EQ(ListView.selected, 0);  // the archive screen starts again
  EXPECT_EQ(text(6, 8, 5), "X.TXT");
  EXPECT_EQ(attr(6, 8), 0x4B);
}

TEST_F(ArchivePickedFilesTest, EscAtTheSourcePromptChangesNothing) {
  tag(MemberTags, {0});
  FileTags.flags[1] = 1;  // within the member count: cleared
  FileTags.flags[5] = 1;  // beyond it: kept
  std::string before = screen_dump();
  ListViewFields view = ListView;
  keys("d:\\src\x1b");
  archive_picked_files('U', picker_step);
  EXPECT_TRUE(Seen.empty());
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(out, "");
  EXPECT_EQ(screen_dump(), before);
  expect_archive_view_back();
  EXPECT_EQ(ListView.selected, view.selected);
  EXPECT_EQ(ListView.bar_row, view.bar_row);
  // The count belongs to the member tag set above and comes back with the saved view, though
  // FileTags were cleared in between.
  EXPECT_EQ(ShellState.tagged_count, 1);
  EXPECT_EQ(MemberTags.flags[0], 1);
  EXPECT_EQ(FileTags.flags[1], 0);
  EXPECT_EQ(FileTags.flags[5], 1);
}

TEST_F(ArchivePickedFilesTest, OuterFileTagsAreNotShownInThePicker) {
  FileTags.flags[0] = 1;
  keys("\r\x1b");
  archive_picked_files('A', picker_step);
  ASSERT_EQ(Seen.size(), 1u);
  // open_picker empties FileTags before the first step, so the mark of the outer list is not seen
  // and the status line is the untagged one.
  EXPECT_EQ(Seen[0].first_flag, 0);
  EXPECT_EQ(Seen[0].status_attr, 11);
}

TEST_F(ArchivePickedFilesTest, SourcePromptToTheCell) {
  EXPECT_THROW(archive_picked_files('F', picker_step), KeyScriptEnded);
  // Window rows 0-9 are screen rows 3-12, columns 0-46 screen 17-63.
  const std::string title = " FRESHEN THE FILES IN ARCHIVE DATA.ARC ";  // 39: column 4
  auto line = [](size_t at, const std::string& s) { return rep(' ', at) + s + rep(' ', 47 - at - s.size()); };
  auto codes = [](size_t at, size_t n, char code) { return rep('G', at) + rep(code, n) + rep('G', 47 - at - n); };
  expect_cells(3, 17, line(4, title), codes(4, title.size(), 'T'));
  expect_cells(4, 17, rep(' ', 47), rep('G', 47));
  expect_cells(5, 17, line(4, "SELECT A SOURCE DRIVE\\PATH."), codes(4, 27, 'C'));
  expect_cells(6, 17, rep(' ', 47), rep('G', 47));
  expect_cells(7, 17, line(4, "Press <cr> to accept the default shown,"), codes(4, 39, 'C'));
  expect_cells(8, 17, line(4, "or enter a new d:\\path\\*.*"), codes(4, 26, 'C'));
  expect_cells(9, 17, line(2, box_top()), codes(2, 43, 'r'));
  // The prompt mark and the 11 characters of the default are in the field's colour, 12 cells in
  // all; 2 + 1 + 12 + 30 + 2 = 47.
  expect_cells(10, 17, line(2, box_middle(">C:\\WORK\\*.*")), rep('G', 2) + "r" + rep('Y', 12) + rep('r', 30) + rep('G', 2));
  expect_cells(11, 17, line(2, box_bottom()), codes(2, 43, 'r'));
  expect_cells(12, 17, line(7, "Press ESC to cancel this process."), codes(7, 33, 'C'));
  EXPECT_EQ(attr(2, 16), 0x09);
  EXPECT_EQ(attr(13, 64), 0x09);
  EXPECT_EQ(Video.cursor_row, 10);
  // Window column 4 is screen column 21: the cursor stands on the first character of the default,
  // not after it.
  EXPECT_EQ(Video.cursor_col, 21);
}

TEST_F(ArchivePickedFilesTest, StartedInTheRootTheDefaultIsTheRootMask) {
  EXPECT_TRUE(StartDir.assign("C:\\"));
  write_file(host_c("root.c"), "x");
  EXPECT_THROW(archive_picked_files('A', picker_step), KeyScriptEnded);
  // The root already ends in a backslash, and the default must not get a second one.
  EXPECT_EQ(text(10, 21, 7), "C:\\*.* ");
  wn_reset();
  show_archive("C:\\ARCS", "C:\\ARCS\\DATA.ARC");
  // The first Enter takes the default, the second picks the entry under the bar, ROOT.C.
  keys("\r\r");
  archive_picked_files('A', picker_step);
  EXPECT_EQ(commands(), std::vector<std::string>{"PKARC -oct a C:\\ARCS\\DATA.ARC C:\\ROOT.C"});
}

}  // namespace
