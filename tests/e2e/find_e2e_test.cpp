// Alt-F in a real terminal: mivo in tmux over archives made by Debian's
// arc; the match list, Enter on a match and the way back.
#include <gtest/gtest.h>

#include "e2e/ops_e2e_support.h"

namespace ops_e2e {
namespace {

class FindE2E : public OpsE2E {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    for (const char* f : {"ALPHA.TXT", "BETA.TXT", "CPKERM.DOC", "GAMMA.TXT"}) write_file(std::string("src/") + f, f);
    ASSERT_EQ(std::system(("cd " + quote(host("src")) + " && arc a ../work/one.arc ALPHA.TXT BETA.TXT >/dev/null && " +
                           "arc a ../work/two.arc BETA.TXT CPKERM.DOC GAMMA.TXT >/dev/null")
                              .c_str()),
              0);
    write_file("work/notes.txt", "no archive\n");
  }
};

TEST_F(FindE2E, AltFListsTheMatchesAndEnterOpensTheArchiveOnTheMember) {
  start("work", "");
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF ARCHIVED FILES")) << dump();
  session_->send_keys("M-f");
  ASSERT_TRUE(screen_shows(" Find Members in the Listed Archives ")) << dump();
  session_->send_text("cpkerm.*");
  session_->send_keys("Enter");

  ASSERT_TRUE(shows_at(1, 27, "MEMBERS FOUND IN ARCHIVES")) << dump();
  EXPECT_TRUE(shows_at(2, 58, "QTY FOUND: 1"));
  EXPECT_TRUE(shows_at(6, 8, "TWO.ARC        CPKERM.DOC")) << dump();
  EXPECT_TRUE(plain_bar_on(6, 10));

  // Enter: the archive, with the bar on its second member.
  session_->send_keys("Enter");
  ASSERT_TRUE(shows_at(1, 1, "ARCHIVE: C:\\WORK\\TWO.ARC")) << dump();
  EXPECT_TRUE(shows_at(7, 8, "CPKERM.DOC"));
  EXPECT_TRUE(only_bar_on(7, 10)) << dump();
  EXPECT_TRUE(shows_at(24, 5, "Tab up/dn,")) << dump();  // the legend: the archive is whole

  // Esc: the matches again; Esc: the file list.
  session_->send_keys("Escape");
  ASSERT_TRUE(shows_at(1, 27, "MEMBERS FOUND IN ARCHIVES")) << dump();
  session_->send_keys("Escape");
  ASSERT_TRUE(screen_shows("DIRECTORY OF ARCHIVED FILES")) << dump();
  EXPECT_TRUE(shows_at(6, 18, "ONE.ARC"));
  quit_with_esc();
}

TEST_F(FindE2E, FindOnTheCommandLine) {
  const std::string out = run_output("cd " + quote(host("work")) + " && MIVO_DRIVES=C=" + root_ + " " + quote(kMivo) +
                                     " --find 'BETA.*' . ; echo status=$?");
  EXPECT_NE(out.find("./one.arc\tBETA.TXT\t8\t"), std::string::npos) << out;
  EXPECT_NE(out.find("./two.arc\tBETA.TXT\t8\t"), std::string::npos) << out;
  EXPECT_NE(out.find("status=0"), std::string::npos) << out;
}

}  // namespace
}  // namespace ops_e2e
