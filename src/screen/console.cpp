/*
 * Cursor, clearing and rectangle calls change only the shared Video state, while text goes to the
 * terminal layer, to standard error or to the capture sink. The background call sets the attribute
 * that a later clear paints with. While a sink is set, the output calls return before touching the
 * terminal or the standard streams.
 */
#include "screen/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "screen/terminal.h"
#include "screen/video.h"

namespace {

// The ANSI driver's "set mode 3" request, as captured output records it.
constexpr char kModeSequence[] = "\x1b[=3h";

uint8_t console_attr = 7;
std::string* capture_sink = nullptr;

// Formats twice, first to measure and then to fill. The measuring pass uses up its argument list,
// hence the copy. A formatting error gives an empty string.
__attribute__((format(printf, 1, 0))) std::string formatted(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  vsnprintf(buf.data(), buf.size(), format, args);
  return std::string(buf.data(), static_cast<size_t>(n));
}

bool on_screen(int row, int col) { return row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols; }

}  // namespace

// Stores the position unchecked, so code that uses the cursor must check its range.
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
  // Mask 0x8F clears bits 4-6: attribute 0x07 with colour 4 becomes 0x47.
  console_attr = static_cast<uint8_t>((console_attr & 0x8F) | ((colour & 7) << 4));
}

void screen_copy_out(int left, int top, int right, int bottom, uint8_t* buffer) {
  for (int r = top - 1; r <= bottom - 1; ++r)
    for (int c = left - 1; c <= right - 1; ++c) {
      // Cells off the screen are stored as blanks, so the buffer needs two bytes for every cell of
      // the rectangle.
      Cell cell = on_screen(r, c) ? Video.cells[r][c] : Cell{' ', 7};
      *buffer++ = cell.ch;
      *buffer++ = cell.attr;
    }
}

// The buffer advances past off-screen cells too, which keeps it in step with screen_copy_out.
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
  terminal_write_text(text, strlen(text));
}

void console_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formatted(format, args);
  va_end(args);
  if (!text.empty()) console_write(text.c_str());
}

void console_error_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formatted(format, args);
  va_end(args);
  if (capture_sink) {
    *capture_sink += text;
    return;
  }
  terminal_suspend();
  // Pending standard output goes out before the message, keeping their order.
  fflush(stdout);
  fputs(text.c_str(), stderr);
  fflush(stderr);
}

void console_flush() {
  if (!capture_sink) fflush(stdout);
}

void console_text_mode() {
  if (capture_sink)
    *capture_sink += kModeSequence;
  else
    terminal_suspend();
}

// The sink is borrowed and must outlive the capture.
void console_capture(std::string* sink) { capture_sink = sink; }

void console_reset() { console_attr = 7; }
