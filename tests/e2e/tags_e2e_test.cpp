// Tags and aliases in a real terminal: mivo in tmux with its own mivo-cmd,
// pkarc and pkxarc over Debian's arc. What the user tagged stays on the
// files tagged after an archive was open, and an alias that was shown goes
// on naming its file.
#include <gtest/gtest.h>

#include "e2e/ops_e2e_support.h"

namespace ops_e2e {
namespace {

class TagsE2E : public OpsE2E {};

// B.TXT C.TXT D.TXT M.ARC: tag C.TXT, Enter on M.ARC, X, Enter (A.TXT lands
// in this folder, a row before C.TXT), Esc. C.TXT is still the tagged one,
// and D, Y deletes c.txt and nothing else.
TEST_F(TagsE2E, AMemberExtractedIntoTheFolderLeavesTheTagOnTheTaggedFile) {
  for (const char* name : {"b.txt", "c.txt", "d.txt"}) write_file(std::string("work/") + name, name);
  ASSERT_TRUE(make_archive(host("work"), "m.arc", {{"A.TXT", "member a\n"}}));
  start("work", "'*.*'");
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF FILES")) << dump();
  EXPECT_TRUE(shows_at(2, 58, "QTY FILES: 4"));
  EXPECT_TRUE(shows_at(7, 18, "C.TXT"));
  EXPECT_TRUE(shows_at(9, 18, "M.ARC"));

  session_->send_keys("Down t Down Down");
  EXPECT_TRUE(tagged_entry_on(7)) << dump();
  EXPECT_TRUE(plain_bar_on(9));
  session_->send_keys("Enter");
  ASSERT_TRUE(shows_at(1, 1, "ARCHIVE: C:\\WORK\\M.ARC")) << dump();
  session_->send_keys("x");
  ASSERT_TRUE(screen_shows(" EXTRACT FILE A.TXT FROM ARCHIVE M.ARC ")) << dump();
  EXPECT_TRUE(shows_at(11, 20, "C:\\WORK "));
  session_->send_keys("Enter");
  ASSERT_TRUE(file_eventually("work/a.txt", true));
  EXPECT_TRUE(shows_at(1, 1, "ARCHIVE: C:\\WORK\\M.ARC")) << dump();
  session_->send_keys("Escape");

  // The list read again: A.TXT first, the tag on C.TXT, now a row lower.
  ASSERT_TRUE(shows_at(2, 58, "QTY FILES: 5")) << dump();
  EXPECT_TRUE(shows_at(6, 18, "A.TXT"));
  EXPECT_TRUE(shows_at(8, 18, "C.TXT"));
  EXPECT_TRUE(tagged_entry_on(8)) << dump();
  EXPECT_FALSE(light_red(cell(pane(), 7, 20))) << dump();  // B.TXT
  EXPECT_TRUE(tag_indicator_shown());

  session_->send_keys("d");
  ASSERT_TRUE(shows_at(2, 11, " ARE YOU SURE YOU WANT TO DELETE THE TAGGED FILES? ")) << dump();
  session_->send_keys("y");
  ASSERT_TRUE(shows_at(2, 58, "QTY FILES: 4")) << dump();
  EXPECT_FALSE(exists("work/c.txt"));
  for (const char* kept : {"work/a.txt", "work/b.txt", "work/d.txt", "work/m.arc"}) EXPECT_TRUE(exists(kept)) << kept;
  EXPECT_TRUE(tag_indicator_blank());
  quit_with_esc();
}

// part number 1.arc and part number 2.arc are PARTNU~1.ARC and ~2: moved
// into KEEP.ARC one after the other with M, both are members, and the
// second keeps the alias it was shown.
TEST_F(TagsE2E, TwoLongNamedFilesMovedIntoOneArchiveAreBothMembers) {
  write_file("work/part number 1.arc", "part one\n");
  write_file("work/part number 2.arc", "part two\n");
  start("work", "'*.*'");
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF FILES")) << dump();
  EXPECT_TRUE(shows_at(6, 18, "PARTNU~1.ARC"));
  EXPECT_TRUE(shows_at(7, 18, "PARTNU~2.ARC"));

  session_->send_keys("m");
  ASSERT_TRUE(screen_shows("Enter the [d:\\path\\]filename.ARC")) << dump();
  session_->send_text("keep.arc");
  session_->send_keys("Enter");
  ASSERT_TRUE(file_eventually("work/part number 1.arc", false)) << dump();
  ASSERT_TRUE(shows_at(2, 58, "QTY FILES: 2")) << dump();
  EXPECT_TRUE(shows_at(6, 18, "KEEP.ARC"));
  EXPECT_TRUE(shows_at(7, 18, "PARTNU~2.ARC"));

  session_->send_keys("Down m");
  ASSERT_TRUE(screen_shows("Enter the [d:\\path\\]filename.ARC")) << dump();
  session_->send_text("keep.arc");
  session_->send_keys("Enter");
  ASSERT_TRUE(file_eventually("work/part number 2.arc", false)) << dump();
  ASSERT_TRUE(shows_at(2, 58, "QTY FILES: 1")) << dump();
  EXPECT_EQ(members_per_nomarch(host("work/keep.arc")), (std::set<std::string>{"PARTNU~1.ARC", "PARTNU~2.ARC"}));
  quit_with_esc();
}

}  // namespace
}  // namespace ops_e2e
