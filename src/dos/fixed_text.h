// A fixed-capacity text: N bytes with the terminator. Whatever does not fit
// is refused whole, never cut into another text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

template <size_t N>
class FixedText {
 public:
  static constexpr size_t capacity() { return N - 1; }
  const char* c_str() const { return buf; }
  char operator[](size_t i) const { return buf[i]; }
  // For a caller that changes characters in place: it may rewrite the
  // characters before the terminator, never move the terminator.
  char* data() { return buf; }
  size_t size() const { return std::strlen(buf); }
  bool empty() const { return buf[0] == '\0'; }
  void clear() { buf[0] = '\0'; }

  // False, and the text unchanged, when the result would not fit.
  [[nodiscard]] bool assign(const char* s) {
    size_t n = std::strlen(s);
    if (n > capacity()) return false;
    std::memmove(buf, s, n + 1);
    return true;
  }
  [[nodiscard]] bool append(const char* s) {
    size_t have = size();
    size_t n = std::strlen(s);
    if (have + n > capacity()) return false;
    std::memmove(buf + have, s, n + 1);
    return true;
  }
  [[nodiscard]] bool append_char(char c) {
    const char s[2] = {c, '\0'};
    return append(s);
  }
  // The first n characters of s, which must have at least n.
  [[nodiscard]] bool assign_prefix(const char* s, size_t n) {
    if (n > capacity()) return false;
    std::memmove(buf, s, n);
    buf[n] = '\0';
    return true;
  }
  // n copies of c.
  [[nodiscard]] bool fill(char c, size_t n) {
    if (n > capacity()) return false;
    std::memset(buf, c, n);
    buf[n] = '\0';
    return true;
  }
  // False, and the text empty, when the result would not fit: a reused
  // buffer never keeps a text that the caller meant to replace.
  [[nodiscard]] bool format(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char tmp[N];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(tmp, N, fmt, ap);
    va_end(ap);
    if (n < 0 || static_cast<size_t>(n) > capacity()) {
      clear();
      return false;
    }
    std::memcpy(buf, tmp, static_cast<size_t>(n) + 1);
    return true;
  }
  // Keeps the first n characters.
  void cut(size_t n) {
    if (n < size()) buf[n] = '\0';
  }
  // Removes the character at i, which must be before the terminator.
  void erase_at(size_t i) { std::memmove(buf + i, buf + i + 1, size() - i); }
  bool ends_with(const char* s) const {
    size_t have = size(), n = std::strlen(s);
    return n <= have && std::memcmp(buf + have - n, s, n) == 0;
  }
  bool contains_any(const char* chars) const { return std::strpbrk(buf, chars) != nullptr; }

 private:
  char buf[N] = {};
};

// A DOS path buffer holds 79 characters and the terminator.
constexpr int kDosPathMax = 80;
// A DOS path, whole or refused.
using PathText = FixedText<kDosPathMax>;
