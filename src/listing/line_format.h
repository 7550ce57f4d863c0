// Writes the fixed columns of a list line straight into its slot: the
// lines of a 300-entry list are made at every scan, and a format call per
// line cost more than the rest of the scan.
#pragma once

#include <cstddef>
#include <cstdint>

// Whatever would pass the slot's last byte, which the terminator keeps,
// is dropped.
class LineWriter {
 public:
  template <size_t N>
  explicit LineWriter(char (&slot)[N]) : at_(slot), last_(slot + N - 1) {}

  // The text in a field of the width: left-aligned, padded with blanks,
  // cut at the width.
  void left(const char* text, int width) {
    int n = 0;
    for (; n < width && text[n] != '\0'; ++n) put(text[n]);
    for (; n < width; ++n) put(' ');
  }
  // The text right-aligned in a field of the width (cut only at the slot).
  void right(const char* text, int width) {
    int n = 0;
    while (text[n] != '\0') ++n;
    for (; n < width; ++n) put(' ');
    for (int i = 0; text[i] != '\0'; ++i) put(text[i]);
  }
  void blanks(int n) {
    for (int i = 0; i < n; ++i) put(' ');
  }
  void put(char c) {
    if (at_ < last_) *at_++ = c;
  }
  // A number of at most two digits: "%2u" with pad ' ', "%02u" with '0'.
  void two_digits(unsigned value, char pad) {
    put(value >= 10 ? static_cast<char>('0' + value / 10 % 10) : pad);
    put(static_cast<char>('0' + value % 10));
  }
  void end() { *at_ = '\0'; }

 private:
  char* at_;
  char* const last_;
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
