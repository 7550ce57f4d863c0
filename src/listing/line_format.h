// Writes the fixed columns of a list line straight into its slot: the
// lines of a 300-entry list are made at every scan, and a format call per
// line cost more than the rest of the scan.
#pragma once

#include <cstdint>

struct LineWriter {
  char* at;

  // The text in a field of the width: left-aligned, padded with blanks,
  // cut at the width.
  void left(const char* text, int width) {
    int n = 0;
    for (; n < width && text[n] != '\0'; ++n) *at++ = text[n];
    for (; n < width; ++n) *at++ = ' ';
  }
  // The text right-aligned in a field of the width (never cut).
  void right(const char* text, int width) {
    int n = 0;
    while (text[n] != '\0') ++n;
    for (; n < width; ++n) *at++ = ' ';
    for (int i = 0; text[i] != '\0'; ++i) *at++ = text[i];
  }
  void blanks(int n) {
    for (int i = 0; i < n; ++i) *at++ = ' ';
  }
  void put(char c) { *at++ = c; }
  // A number of at most two digits: "%2u" with pad ' ', "%02u" with '0'.
  void two_digits(unsigned value, char pad) {
    *at++ = value >= 10 ? static_cast<char>('0' + value / 10 % 10) : pad;
    *at++ = static_cast<char>('0' + value % 10);
  }
  void end() { *at = '\0'; }
};

// The decimal digits of a value, terminated; returns their count.
inline int decimal_text(uint64_t value, char out[21]) {
  char reversed[20];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  out[n] = '\0';
  return n;
}
