// A text kept scrambled in the program's data, so that it cannot be read
// (or patched) in the executable: only the scrambled bytes get there.
#pragma once

#include <array>
#include <cstddef>

constexpr unsigned char scramble_key(size_t i) { return static_cast<unsigned char>(0xA5 ^ (i * 29 + 7)); }

template <size_t N>
struct ScrambledText {
  std::array<unsigned char, N> bytes;  // the terminator included, scrambled too

  static constexpr size_t length() { return N - 1; }
  // The plain text and its terminator into out, which holds N bytes.
  void unscramble(char* out) const {
    // Read through volatile: an optimiser that may read the scrambled bytes
    // at build time folds the loop into the plain text.
    const volatile unsigned char* scrambled = bytes.data();
    for (size_t i = 0; i < N; ++i) out[i] = static_cast<char>(scrambled[i] ^ scramble_key(i));
  }
};

template <size_t N>
consteval ScrambledText<N> scramble(const char (&text)[N]) {
  ScrambledText<N> s{};
  for (size_t i = 0; i < N; ++i)
    s.bytes[i] = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) ^ scramble_key(i));
  return s;
}
