// Draws a bordered window on a coloured screen and shows the DOS bytes of
// every key pressed; q ends it.
#include <cstdio>
#include <string>

#include "dos/exec.h"
#include "dos/exit.h"
#include "screen/console.h"
#include "screen/direct.h"
#include "screen/keyboard.h"
#include "screen/terminal.h"
#include "screen/video.h"
#include "screen/window.h"

namespace {

constexpr int kKeyRows = 8;

void draw_samples(WindowHandle w) {
  wn_puts(w, 0, 2, "Press keys; each shows as its DOS bytes. q ends,");
  wn_puts(w, 1, 2, "s runs a program on the normal screen.");
  wn_putsa(w, 2, 2, "Shades \xB0\xB1\xB2\xDB  lines \xDA\xC4\xC2\xBF \xB3 \xC0\xC1\xD9  arrows \x18\x19\x1A\x1B", 0x1A);
  wn_putsa(w, 3, 2, "Symbols \x01\x02\x03\x04\x05\x06  letters \x80\x81\x82\x84\x8E\x94\x99\xE1", 0x1C);
  wn_putsa(w, 4, 2, "Blink", 0x8E);
  wn_putsa(w, 4, 8, " red ", 0x4E);
  wn_putsa(w, 4, 14, " white ", 0x1F);
}

// The cursor ends after the newest key, where the window's cursor is.
void show_keys(WindowHandle w, const std::string (&lines)[kKeyRows]) {
  for (int i = 0; i < kKeyRows; ++i) {
    char row[57];
    snprintf(row, sizeof row, "%-54s", lines[i].c_str());
    wn_puts(w, 6 + i, 2, row);
  }
  wn_locate(w, 6 + kKeyRows - 1, 2 + static_cast<int>(lines[kKeyRows - 1].size()));
}

// What a shell-out does: text written in full-screen mode waits, the mode
// sequence brings the normal screen back, a program runs there (a shell
// that reads one line), and the next key repaints.
void show_normal_screen(const char* child_stty) {
  console_write("text written in full-screen mode\n");
  console_text_mode();
  console_write("the normal screen: type a line\n");
  console_flush();
  std::string script = "read line";
  if (child_stty) script = std::string("stty -a > '") + child_stty + "'; " + script;
  dos_exec("/bin/sh", {"sh", "-c", script});
}

int run(const char* child_stty) {
  screen_clear(0x13);
  for (int c = 0; c < kScreenCols; ++c) video_put(kScreenRows - 1, c, ' ', 0x30);
  const char bar[] = " q: end   s: the normal screen";
  for (int c = 0; bar[c]; ++c) video_put(kScreenRows - 1, c, static_cast<uint8_t>(bar[c]), 0x30);
  WindowHandle w = wn_create(kVideoPage, 4, 10, 58, 15, 0x1E, 0x1B);
  if (w == 0) return 1;
  wn_titlea(w, " MIVO screen demo ", 0x4F);
  draw_samples(w);
  wn_sync(w, 1);
  std::string lines[kKeyRows];
  int count = 0;
  for (;;) {
    show_keys(w, lines);
    int key = read_key();
    std::string text = std::to_string(key);
    if (key == 0) text += " " + std::to_string(read_key());
    ++count;
    for (int i = 0; i + 1 < kKeyRows; ++i) lines[i] = lines[i + 1];
    lines[kKeyRows - 1] = "Key " + std::to_string(count) + ": " + text;
    if (key == 'q') break;
    if (key == 's') show_normal_screen(child_stty);
  }
  wn_close(w);
  // Written in full-screen mode: it waits for the end and shows after it.
  console_write("screen_demo ended\n");
  return 0;
}

}  // namespace

// An argument names a file for the modes the shell-out's program finds.
int main(int argc, char** argv) {
  terminal_install_handlers();
  int status;
  try {
    status = run(argc > 1 ? argv[1] : nullptr);
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  terminal_end();
  return status;
}
