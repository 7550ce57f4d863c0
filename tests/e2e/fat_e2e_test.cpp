// Copies and moves onto a FAT stick in a real terminal: the stick is an
// image mounted through FUSE (fusefat), which keeps no permission bits.
#include <gtest/gtest.h>

#include "e2e/ops_e2e_support.h"
#include "support/fat_stick.h"

namespace ops_e2e {
namespace {

const std::string kReport = "the report, copied onto the stick\n";
const std::string kNotes = "notes, moved onto the stick\n";

class FatE2E : public OpsE2E {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    std::string missing = FatStick::missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(stick_.mount(root_)) << stick_.error();
    write_file("work/report.txt", kReport);
    write_file("work/notes.txt", kNotes);
  }
  void TearDown() override {
    session_.reset();  // mivo ends before its drive goes
    stick_.unmount();
    OpsE2E::TearDown();
  }
  std::string on_stick(const std::string& name) { return slurp(stick_.point() + "/" + name); }
  FatStick stick_;
};

TEST_F(FatE2E, ACopyAndAMoveReachTheStick) {
  start("work", "'*.*'", {"MIVO_DRIVES=C=" + root_ + ";D=" + stick_.point()});
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF FILES")) << dump();
  EXPECT_TRUE(shows_at(6, 18, "NOTES.TXT"));
  EXPECT_TRUE(shows_at(7, 18, "REPORT.TXT"));

  // Alt-C on REPORT.TXT to D: a copy to another drive, the list unchanged.
  session_->send_keys("Down M-c");
  ASSERT_TRUE(shows_at(3, 11, " COPY C:\\WORK\\REPORT.TXT TO:")) << dump();
  session_->send_text("d:");
  session_->send_keys("Enter");
  ASSERT_TRUE(eventually([&] { return on_stick("report.txt") == kReport; })) << dump();
  EXPECT_TRUE(screen_lacks("DESTINATION PATH DOES NOT EXIST")) << dump();
  EXPECT_TRUE(eventually([&] { return screen_lacks(" COPY C:\\WORK\\REPORT.TXT TO:"); })) << dump();
  EXPECT_EQ(slurp(host("work/report.txt")), kReport);

  // The same again: the question, then the stick's copy replaced.
  session_->send_keys("M-c");
  ASSERT_TRUE(shows_at(3, 11, " COPY C:\\WORK\\REPORT.TXT TO:")) << dump();
  session_->send_text("d:");
  session_->send_keys("Enter");
  ASSERT_TRUE(shows_at(4, 11, " D:\\REPORT.TXT ALREADY EXISTS!")) << dump();
  session_->send_keys("y");
  ASSERT_TRUE(eventually([&] { return screen_lacks("ALREADY EXISTS"); })) << dump();
  EXPECT_TRUE(screen_lacks("DESTINATION PATH DOES NOT EXIST")) << dump();
  EXPECT_EQ(on_stick("report.txt"), kReport);

  // Alt-M on NOTES.TXT to D: copied, then gone from the list.
  session_->send_keys("Up M-m");
  ASSERT_TRUE(shows_at(3, 11, " MOVE or RENAME C:\\WORK\\NOTES.TXT TO:")) << dump();
  session_->send_text("d:");
  session_->send_keys("Enter");
  ASSERT_TRUE(shows_at(2, 58, "QTY FILES: 1")) << dump();
  EXPECT_EQ(on_stick("notes.txt"), kNotes);
  EXPECT_FALSE(exists("work/notes.txt"));
  EXPECT_TRUE(shows_at(6, 18, "REPORT.TXT"));
  quit_with_esc();
}

}  // namespace
}  // namespace ops_e2e
