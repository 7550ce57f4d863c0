#include "screen/sound.h"

#include <errno.h>
#include <time.h>

#include "dos/time.h"
#include "screen/terminal.h"

namespace {

constexpr int kMaxClockReads = 22700;
// The tone lasted length x 1230 turns of a busy loop, some 30 ms a unit on
// the machines it was written for.
constexpr int kToneMsPerUnit = 30;

bool quiet = false;
int beeps = 0;
VideoMemory beep_screen;

void real_sleep_us(long us) {
  struct timespec t = {us / 1000000, (us % 1000000) * 1000};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

void (*sleep_us)(long) = real_sleep_us;

int32_t hundredths_in_hour(const DosTime& t) { return t.minute * 6000 + t.second * 100 + t.hundredths; }

}  // namespace

void beep(int /*frequency: the bell has its own pitch*/, int length) {
  ++beeps;
  beep_screen = Video;
  if (quiet) return;
  terminal_update();
  terminal_bell();
  if (length > 0) sleep_us(static_cast<long>(length) * kToneMsPerUnit * 1000);
}

void pause_ms(int milliseconds) {
  terminal_update();
  int32_t target = hundredths_in_hour(dos_time_of_day()) + milliseconds / 10;
  int32_t latest = 0;
  int reads = 0;
  // Across the hour the target is never reached: the read cap ends it.
  while (latest < target && reads < kMaxClockReads) {
    sleep_us(100);
    latest = hundredths_in_hour(dos_time_of_day());
    ++reads;
  }
}

void sound_set_sleep(void (*sleep)(long)) { sleep_us = sleep ? sleep : real_sleep_us; }

void sound_quiet(bool q) { quiet = q; }

int sound_beep_count() { return beeps; }

void sound_reset_beep_count() { beeps = 0; }

const VideoMemory& sound_last_beep_screen() { return beep_screen; }
