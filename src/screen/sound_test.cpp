#include "screen/sound.h"

#include <gtest/gtest.h>

#include "dos/time.h"
#include "screen/video.h"

namespace {

// A clock the test moves: each read advances it by `step` hundredths.
int reads = 0;
int step = 0;
int now = 0;  // hundredths since the hour began

// The sleep before each read, counted instead of slept.
long slept_us = 0;
void fake_sleep(long us) { slept_us += us; }

DosTime fake_clock() {
  ++reads;
  DosTime t{10, now / 6000, now / 100 % 60, now % 100};
  now = (now + step) % 360000;
  return t;
}

class PauseTest : public ::testing::Test {
 protected:
  void start_clock(int at, int advance) {
    reads = 0;
    now = at;
    step = advance;
    slept_us = 0;
    dos_set_clock(fake_clock);
    sound_set_sleep(fake_sleep);
  }
  void TearDown() override {
    dos_set_clock(nullptr);
    sound_set_sleep(nullptr);
  }
};

TEST_F(PauseTest, WaitsUntilTheTargetIsReached) {
  start_clock(1000, 5);
  pause_ms(3000);
  // The first read sets the target 300 hundredths on; each later read
  // moves 5 on.
  EXPECT_EQ(reads, 1 + 60);
  EXPECT_EQ(slept_us, 60L * 100);
  start_clock(1000, 6);
  pause_ms(2300);
  EXPECT_EQ(reads, 1 + 39);
}

TEST_F(PauseTest, BelowTenMillisecondsReadsTheClockOnce) {
  for (int ms : {0, 9}) {
    start_clock(123456 % 360000, 0);
    pause_ms(ms);
    EXPECT_EQ(reads, 1 + 1) << ms;
  }
}

TEST_F(PauseTest, PauseAcrossTheHourEndsAtTheReadCap) {
  start_clock(359999 - 100, 7);
  pause_ms(3000);
  EXPECT_EQ(reads, 1 + 22700);
  // Every read in the loop after a sleep of 0.1 ms: some 2.3 s in all.
  EXPECT_EQ(slept_us, 22700L * 100);
}

TEST(BeepTest, KeepsTheScreenOfTheMomentAndCounts) {
  sound_quiet(true);
  video_reset();
  int before = sound_beep_count();
  video_put(3, 16, '*', 0x0E);
  beep(1200, 2);
  video_put(3, 16, ' ', 0x1E);
  EXPECT_EQ(sound_beep_count(), before + 1);
  EXPECT_EQ(sound_last_beep_screen().cells[3][16].ch, '*');
  EXPECT_EQ(sound_last_beep_screen().cells[3][16].attr, 0x0E);
  EXPECT_EQ(video_text(3, 16, 1), " ");
}

}  // namespace
