#include "screen/console.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "screen/terminal.h"
#include "screen/video.h"

namespace {

// The ANSI driver's "set mode 3" request.
constexpr char kModeSequence[] = "\x1b[=3h";
constexpr size_t kModeLength = sizeof(kModeSequence) - 1;

uint8_t console_attr = 7;
std::string* capture_sink = nullptr;
std::string held;     // written while full-screen mode was on
std::string partial;  // a beginning of the mode sequence, cut at a write
bool at_line_start = true;

void to_stdout(const std::string& s) {
  if (s.empty()) return;
  fwrite(s.data(), 1, s.size(), stdout);
  at_line_start = s.back() == '\n';
}

void emit(const std::string& s) {
  if (s.empty()) return;
  if (terminal_fullscreen())
    held += s;
  else
    to_stdout(s);
}

bool on_screen(int row, int col) { return row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols; }

}  // namespace

void console_locate(int col, int row) {
  Video.cursor_row = row - 1;
  Video.cursor_col = col - 1;
}

void console_clear_to_eol() {
  int row = Video.cursor_row;
  if (row < 0 || row >= kScreenRows) return;
  for (int c = Video.cursor_col < 0 ? 0 : Video.cursor_col; c < kScreenCols; ++c)
    Video.cells[row][c] = Cell{' ', console_attr};
}

void console_set_background(int colour) {
  console_attr = static_cast<uint8_t>((console_attr & 0x8F) | ((colour & 7) << 4));
}

void screen_copy_out(int left, int top, int right, int bottom, uint8_t* buffer) {
  for (int r = top - 1; r <= bottom - 1; ++r)
    for (int c = left - 1; c <= right - 1; ++c) {
      Cell cell = on_screen(r, c) ? Video.cells[r][c] : Cell{' ', 7};
      *buffer++ = cell.ch;
      *buffer++ = cell.attr;
    }
}

void screen_copy_in(int left, int top, int right, int bottom, const uint8_t* buffer) {
  for (int r = top - 1; r <= bottom - 1; ++r)
    for (int c = left - 1; c <= right - 1; ++c, buffer += 2)
      if (on_screen(r, c)) Video.cells[r][c] = Cell{buffer[0], buffer[1]};
}

void console_write(const char* text) {
  if (!text) return;
  if (capture_sink) {
    *capture_sink += text;
    return;
  }
  std::string s = partial + text;
  partial.clear();
  size_t start = 0;
  for (;;) {
    size_t at = s.find(kModeSequence, start);
    if (at == std::string::npos) break;
    emit(s.substr(start, at - start));
    terminal_suspend();
    start = at + kModeLength;
  }
  // Keep a trailing beginning of the sequence for the next write.
  size_t keep = 0;
  for (size_t n = kModeLength - 1; n > 0; --n)
    if (s.size() - start >= n && s.compare(s.size() - n, n, kModeSequence, n) == 0) {
      keep = n;
      break;
    }
  emit(s.substr(start, s.size() - start - keep));
  partial = s.substr(s.size() - keep);
}

void console_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n > 0) {
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    vsnprintf(buf.data(), buf.size(), format, args);
    console_write(buf.data());
  }
  va_end(args);
}

void console_flush() {
  if (capture_sink) return;
  // A cut-off beginning of the sequence was ordinary text after all.
  if (!partial.empty()) {
    std::string p;
    p.swap(partial);
    emit(p);
  }
  if (!terminal_fullscreen()) fflush(stdout);
}

void console_capture(std::string* sink) { capture_sink = sink; }

void console_reset() { console_attr = 7; }

void console_release_held() {
  if (!at_line_start) to_stdout("\n");
  std::string h;
  h.swap(held);
  to_stdout(h);
  fflush(stdout);
}
