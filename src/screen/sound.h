// The error tone and the clock-measured pause.
#pragma once

#include "screen/video.h"

// The error tone of every caller. The terminal bell has a pitch of its
// own, so the frequency is taken and not used.
constexpr int kBeepFrequency = 1200;
constexpr int kBeepLength = 2;

// Shows what was drawn, rings the terminal bell and waits for the tone's
// length (about 60 ms for length 2).
void beep(int frequency, int length);
// Waits the milliseconds by the time-of-day clock, reading it at most 22700
// times; below 10 ms it reads the clock once.
void pause_ms(int milliseconds);

// Tests: the sleep of the pause loop and of the tone (microseconds);
// nullptr puts the real one back.
void sound_set_sleep(void (*sleep)(long microseconds));
// Tests: no bell and no tone wait; counts the beeps.
void sound_quiet(bool quiet);
int sound_beep_count();
void sound_reset_beep_count();
// Tests: video memory as it was at the last beep (a mark drawn, the beep,
// the mark erased).
const VideoMemory& sound_last_beep_screen();
