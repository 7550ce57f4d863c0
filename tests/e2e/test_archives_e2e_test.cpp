// Test (Alt-T) and `mivo --test` of the whole program over a folder of
// archives made by Debian's arc: one whole, one cut short, one whose
// member fails its CRC.
#include <gtest/gtest.h>

#include "e2e/ops_e2e_support.h"

namespace ops_e2e {
namespace {

// Each test gets the three archives afresh, and the two damaged ones are built from the whole
// one's bytes, so each differs from it only by its damage.
class TestArchivesE2E : public OpsE2E {
 protected:
  void SetUp() override {
    OpsE2E::SetUp();
    // The run of 3000 equal letters packs small, while the varied ending keeps some data beyond
    // it; the cut below needs more than ten packed bytes in this member.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"alpha.txt", "alpha alpha alpha alpha alpha alpha alpha alpha\n"},
        {"beta.txt", std::string(3000, 'b') + "the end of beta\n"}};
    ASSERT_TRUE(make_archive(host("work"), "whole.arc", files));
    std::string bytes = slurp(host("work/whole.arc"));
    // The first header's CRC no longer matches its member's data.
    std::string bad = bytes;
    // XOR with a nonzero value changes the byte whatever the CRC was, so the mismatch does not
    // depend on the text of alpha.txt.
    bad[23] = static_cast<char>(bad[23] ^ 0x5A);
    std::ofstream(host("work/bad.arc"), std::ios::binary) << bad;
    // The file ends ten bytes into the second member's data.
    const size_t second = 29 + static_cast<unsigned char>(bytes[15]) + (static_cast<unsigned char>(bytes[16]) << 8);
    // A member is a 29-byte header followed by its data, whose size has its low bytes at offsets
    // 15 and 16. Were the first member 48 bytes long, the second header would start at 29 + 48 =
    // 77 and the file would end at 77 + 39 = 116.
    std::ofstream(host("work/cut.arc"), std::ios::binary) << bytes.substr(0, second + 29 + 10);
  }
};

TEST_F(TestArchivesE2E, AltTOverTheTaggedArchivesShowsEachVerdictAndGoesBack) {
  start("work", "");
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF ARCHIVED FILES")) << dump();
  ASSERT_TRUE(shows_at(8, 18, "WHOLE.ARC")) << dump();
  // The last t has no Down after it, so the bar stays on the third archive, row 8.
  session_->send_keys("t Down t Down t");
  ASSERT_TRUE(tagged_bar_on(8)) << dump();
  session_->send_keys("M-t");
  ASSERT_TRUE(session_->wait_for("TEST OF ARCHIVES")) << dump();
  EXPECT_TRUE(shows_at(6, 2, "BAD.ARC        member 1 (alpha.txt) fails its CRC")) << dump();
  EXPECT_TRUE(shows_at(7, 2, "CUT.ARC        cut short in member 2 (beta.txt)")) << dump();
  EXPECT_TRUE(shows_at(8, 2, "WHOLE.ARC      whole, 2 members")) << dump();
  EXPECT_TRUE(shows_at(2, 58, "WHOLE: 1 of 3")) << dump();
  EXPECT_TRUE(shows_at(24, 68, "ESC--Back")) << dump();

  session_->send_keys("Escape");
  ASSERT_TRUE(session_->wait_for("DIRECTORY OF ARCHIVED FILES")) << dump();
  EXPECT_TRUE(shows_at(2, 58, "QTY FILES: 3")) << dump();
  // Going back must keep the tags as well as the list.
  EXPECT_TRUE(tag_indicator_shown());
  quit_with_esc();
}

TEST_F(TestArchivesE2E, TheTestOptionPrintsTheVerdictsAndSaysWithItsStatus) {
  const std::string out = run_output(quote(kMivo) + " --test " + quote(host("work")) + "; echo status $?");
  EXPECT_EQ(out, host("work") + "/bad.arc: member 1 (alpha.txt) fails its CRC\n" + host("work") +
                     "/cut.arc: cut short in member 2 (beta.txt)\n" + host("work") +
                     "/whole.arc: whole, 2 members\n"
                     "3 archives: 1 whole, 1 damaged, 1 cut short, 0 not an archive, 0 not supported\n"
                     "status 1\n");
  EXPECT_EQ(run_output(quote(kMivo) + " --test " + quote(host("work/whole.arc")) + " >/dev/null; echo $?"), "0\n");
  // Without a path the status is 2, and standard output must stay empty because the comparison
  // covers all of it.
  EXPECT_EQ(run_output(quote(kMivo) + " --test 2>/dev/null; echo $?"), "2\n");
}

}  // namespace
}  // namespace ops_e2e
