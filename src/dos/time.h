// The time of day, the host's clock as file stamps count it, and the
// packing of DOS dates and times.
#pragma once

#include <time.h>

#include <cstdint>

struct DosTime {
  int hour;
  int minute;
  int second;
  int hundredths;
};

// Time of day with hundredths, from the clock that is set (the host's
// local time by default).
DosTime dos_time_of_day();
using DosClock = DosTime (*)();
// Tests set their own clock; nullptr puts the host's clock back.
void dos_set_clock(DosClock clock);
// The host's time now as file stamps count it (CLOCK_REALTIME), for
// telling how old a stamp is; a test sets a clock of its own here too.
struct timespec dos_host_time();
using DosHostClock = struct timespec (*)();
void dos_set_host_clock(DosHostClock clock);

// Packing of DOS dates and times; a timestamp is held within 1 January
// 1980 to 31 December 2107, seconds in 2-second steps.
uint16_t dos_pack_date(int year, int month, int day);
uint16_t dos_pack_time(int hour, int minute, int second);
void dos_pack_timestamp(int64_t unix_time, uint16_t* date, uint16_t* time);
int64_t dos_unpack_timestamp(uint16_t date, uint16_t time);
