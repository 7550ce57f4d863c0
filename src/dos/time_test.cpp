/*
 * Checks the bit layout of packed dates and times, the clamping and rounding of timestamps, and
 * that the time of day follows the clock that is set. That clock is a global, so the test that
 * replaces it puts the host's back.
 */
#include <gtest/gtest.h>

#include "dos/test_folder.h"
#include "dos/time.h"

namespace {

TEST(DosPacking, DateAndTimeFields) {
  EXPECT_EQ(dos_pack_date(1980, 1, 1), 0x0021);
  EXPECT_EQ(dos_pack_date(2026, 3, 15), ((2026 - 1980) << 9) | (3 << 5) | 15);
  EXPECT_EQ(dos_pack_date(2107, 12, 31), (127 << 9) | (12 << 5) | 31);
  EXPECT_EQ(dos_pack_date(1979, 6, 6), dos_pack_date(1980, 1, 1));
  EXPECT_EQ(dos_pack_date(2108, 1, 1), dos_pack_date(2107, 12, 31));
  EXPECT_EQ(dos_pack_time(0, 0, 0), 0);
  // An odd second loses its half step: 59 / 2 is stored as 29, read back as 58.
  EXPECT_EQ(dos_pack_time(23, 59, 59), (23 << 11) | (59 << 5) | 29);
  EXPECT_EQ(dos_pack_time(12, 30, 31), dos_pack_time(12, 30, 30));
}

TEST(DosPacking, TimestampsAreClampedLocalTimeInTwoSecondSteps) {
  // Both ends of the range, a second beyond each, and times far outside. Even 1000000000000000
  // seconds, some 31 million years, still fits tm_year, so the year comparison does the clamping
  // here.
  struct Case {
    int64_t unix_time;
    uint16_t date, time;
  } cases[] = {
      {local_time(1980, 1, 1, 0, 0, 0), dos_pack_date(1980, 1, 1), 0},
      {local_time(1979, 12, 31, 23, 59, 59), dos_pack_date(1980, 1, 1), 0},
      {0, dos_pack_date(1980, 1, 1), 0},
      {-1000000000000LL, dos_pack_date(1980, 1, 1), 0},
      {local_time(2107, 12, 31, 23, 59, 59), dos_pack_date(2107, 12, 31), dos_pack_time(23, 59, 58)},
      {local_time(2108, 1, 1, 0, 0, 0), dos_pack_date(2107, 12, 31), dos_pack_time(23, 59, 58)},
      {1000000000000000LL, dos_pack_date(2107, 12, 31), dos_pack_time(23, 59, 58)},
      {local_time(2024, 2, 29, 10, 11, 13), dos_pack_date(2024, 2, 29), dos_pack_time(10, 11, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unix_time);
    uint16_t date = 0, time = 0;
    dos_pack_timestamp(c.unix_time, &date, &time);
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
  }
  EXPECT_EQ(dos_unpack_timestamp(dos_pack_date(2024, 2, 29), dos_pack_time(10, 11, 12)),
            local_time(2024, 2, 29, 10, 11, 12));
  EXPECT_EQ(dos_unpack_timestamp(dos_pack_date(1980, 1, 1), 0), local_time(1980, 1, 1, 0, 0, 0));
}

// Four different values, so that two swapped fields would show.
DosTime fixed_clock() { return {13, 14, 15, 16}; }

TEST(DosTimeOfDay, ComesFromTheClockThatIsSet) {
  dos_set_clock(fixed_clock);
  DosTime t = dos_time_of_day();
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 14);
  EXPECT_EQ(t.second, 15);
  EXPECT_EQ(t.hundredths, 16);
  dos_set_clock(nullptr);
  t = dos_time_of_day();
  time_t now = ::time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  // The host is read a moment after the clock under test, so a second may pass between them: a
  // difference of -1 wraps to 86399, which the check accepts as near.
  int apart = (t.hour * 3600 + t.minute * 60 + t.second) - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  apart = (apart % 86400 + 86400) % 86400;  // across midnight
  EXPECT_TRUE(apart <= 2 || apart >= 86398) << apart;
  EXPECT_GE(t.hundredths, 0);
  EXPECT_LE(t.hundredths, 99);
}

}  // namespace
