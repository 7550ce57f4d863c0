/*
 * Serves the time of day and the host's time from replaceable clock functions, and converts
 * between Unix seconds and the 16-bit DOS date and time words. Packing and unpacking both go
 * through the host's local time zone. The two clock pointers are independent globals, so setting
 * one leaves the other on the host's clock.
 */
#include <time.h>

#include "dos/time.h"

namespace {

// The host's local time of a second; false when it has none for it.
bool local_time(int64_t unix_time, struct tm* out) {
  const time_t secs = static_cast<time_t>(unix_time);
  return localtime_r(&secs, out) != nullptr;
}

DosTime host_clock() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm t = {};
  local_time(now.tv_sec, &t);
  // Whole hundredths, cut and not rounded: 999999999 ns gives 99, never 100.
  return {t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
}

DosClock g_clock = nullptr;
DosHostClock g_host_clock = nullptr;

}  // namespace

DosTime dos_time_of_day() { return g_clock != nullptr ? g_clock() : host_clock(); }

void dos_set_clock(DosClock clock) { g_clock = clock; }

struct timespec dos_host_time() {
  if (g_host_clock != nullptr) return g_host_clock();
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

void dos_set_host_clock(DosHostClock clock) { g_host_clock = clock; }

uint16_t dos_pack_date(int year, int month, int day) {
  // The whole date is replaced, not just the year: 6 June 1979 becomes 1 January 1980.
  if (year < 1980) return dos_pack_date(1980, 1, 1);
  if (year > 2107) return dos_pack_date(2107, 12, 31);
  // Seven bits of year, four of month, five of day: 15 March 2026 is 46, 3, 15, or 0x5C6F.
  return static_cast<uint16_t>(((year - 1980) << 9) | ((month & 15) << 5) | (day & 31));
}

uint16_t dos_pack_time(int hour, int minute, int second) {
  return static_cast<uint16_t>(((hour & 31) << 11) | ((minute & 63) << 5) | ((second / 2) & 31));
}

void dos_pack_timestamp(int64_t unix_time, uint16_t* date, uint16_t* time) {
  struct tm t = {};
  uint16_t d, tm;
  if (!local_time(unix_time, &t)) {
    // With no calendar year to compare, the sign picks the end of the range.
    bool early = unix_time < 0;
    d = early ? dos_pack_date(1980, 1, 1) : dos_pack_date(2107, 12, 31);
    tm = early ? dos_pack_time(0, 0, 0) : dos_pack_time(23, 59, 58);
  } else if (t.tm_year + 1900 < 1980) {
    d = dos_pack_date(1980, 1, 1);
    tm = dos_pack_time(0, 0, 0);
  } else if (t.tm_year + 1900 > 2107) {
    d = dos_pack_date(2107, 12, 31);
    tm = dos_pack_time(23, 59, 58);
  } else {
    d = dos_pack_date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    // A leap second (60) stays in its minute.
    tm = dos_pack_time(t.tm_hour, t.tm_min, t.tm_sec > 59 ? 59 : t.tm_sec);
  }
  if (date != nullptr) *date = d;
  if (time != nullptr) *time = tm;
}

int64_t dos_unpack_timestamp(uint16_t date, uint16_t time) {
  struct tm t = {};
  t.tm_year = 1980 + (date >> 9) - 1900;
  t.tm_mon = ((date >> 5) & 15) - 1;
  t.tm_mday = date & 31;
  t.tm_hour = time >> 11;
  t.tm_min = (time >> 5) & 63;
  t.tm_sec = (time & 31) * 2;
  // Leaves it to mktime to work out whether summer time applied on that date.
  t.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&t));
}
