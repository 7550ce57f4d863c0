/*
 * Runs the shell on scripted keys until it exits, then checks the exit status, the farewell text
 * and, after Alt-X inside an archive, the restored screen and cursor. The parameterised runs set
 * the clock first, because quit_shell chooses its text by the second.
 */
#include <string>

#include "screen/video.h"
#include "shell/shell_test_support.h"

namespace {

const char kFarewell[] = "\nThanks for using MIVO!";
const char kWithNote[] = "\nThanks for using MIVO!\nKeep your archives safe!";

struct Ending {
  int second;
  int status;
  const char* output;
};

class QuitShell : public ShellTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(QuitShell, EscAndAltXSayFarewellWithTheStatusOfTheSecond) {
  make_archives(host_c(""), 3);
  set_clock(12, 34, GetParam().second);
  key(27);
  EXPECT_EQ(run({}), GetParam().status);
  EXPECT_EQ(out, GetParam().output);

  out.clear();
  reset_globals();
  set_clock(12, 34, GetParam().second);
  ext(kScanAltX);
  EXPECT_EQ(run({}), GetParam().status);
  EXPECT_EQ(out, GetParam().output);
}

// Seconds 51 and 55 are the inclusive ends of the range that adds the note, 50 and 56 its nearest
// neighbours; the status is 0 throughout.
INSTANTIATE_TEST_SUITE_P(Seconds, QuitShell,
                         ::testing::Values(Ending{0, 0, kFarewell}, Ending{50, 0, kFarewell},
                                           Ending{51, 0, kWithNote}, Ending{53, 0, kWithNote},
                                           Ending{55, 0, kWithNote}, Ending{56, 0, kFarewell}));

TEST_F(ShellTest, AltXEndsFromAnArchiveOpenedWithEnterAndPutsTheScreenBack) {
  make_archives(host_c(""), 3);
  // Put on the screen before start-up, so that quit_shell has something recognisable to bring back
  // from StartScreen.
  for (int c = 0; c < 10; ++c) video_put(4, c, static_cast<uint8_t>("user shell"[c]), 0x07);
  Video.cursor_row = 4;
  Video.cursor_col = 10;
  key(' ');
  key(13);
  ext(kScanAltX);
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(out, kFarewell);
  EXPECT_EQ(text(4, 0, 10), "user shell");
  EXPECT_EQ(attr(4, 0), 0x07);
  // The file list's first name stood here; blanks show that its window left nothing behind.
  EXPECT_EQ(text(6, 18, 7), "       ");
  EXPECT_EQ(Video.cursor_row, 4);
  EXPECT_EQ(Video.cursor_col, 10);
}

}  // namespace
