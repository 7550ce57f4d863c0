/*
 * Checks what the archive prompts do when their window is the trouble: one that cannot open ends
 * the program with status 1 before a command runs, and a default too long for its field leaves no
 * mark on the archive screen after Esc.
 */
#include "archiver/archive_ops.h"
#include "archiver/archiver_test_fixture.h"
#include "screen/line_input.h"

namespace {

using PromptWindowTest = ArchiverTest;

StepResult no_step(TagTable&) { return StepResult::Leave; }

TEST_F(PromptWindowTest, PromptThatCannotOpenEndsTheProgram) {
  write_file(host_c("work/foo.c"), "x");
  write_arc(host_c("work/data.arc"), {"README.TXT"});
  EXPECT_TRUE(StartDir.assign("C:\\WORK"));
  show_file_list("C:\\WORK", "C:\\WORK\\*.*");
  wn_fail_after(0);
  EXPECT_EQ(exit_status([] { archive_listed_files(FileTags, 'A'); }), 1);
  // The archive screen has to be drawn between the two failures, so failing windows are switched
  // off with -1 and on again with 0.
  wn_fail_after(-1);
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC");
  wn_fail_after(0);
  EXPECT_EQ(exit_status([] { extract_all_command(MemberTags); }), 1);
  EXPECT_EQ(exit_status([] { archive_picked_files('A', no_step); }), 1);
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(out, "");
}

// A default longer than its field runs to the window's border and stops:
// after Esc the archive screen is exactly as it was.
TEST_F(PromptWindowTest, LongDefaultLeavesNothingAfterEsc) {
  // 65 characters: 2 for the drive and seven components of 9.
  const char* deep = "C:\\LEVEL111\\LEVEL222\\LEVEL333\\LEVEL444\\LEVEL555\\LEVEL666\\LEVEL777";
  write_arc(host_c("work/data.arc"), {"README.TXT"});
  show_archive("C:\\WORK", "C:\\WORK\\DATA.ARC");
  EXPECT_TRUE(ListDir.assign(deep));
  EXPECT_TRUE(StartDir.assign(deep));
  std::string before = screen_dump();
  keys("\x1b");
  extract_all_command(MemberTags);
  EXPECT_EQ(screen_dump(), before);
  keys("\x1b");
  archive_picked_files('A', no_step);
  EXPECT_EQ(screen_dump(), before);
  EXPECT_TRUE(commands().empty());
}

}  // namespace
