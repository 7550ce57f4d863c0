#include "dos/exit.h"
#include "dos/scrambled_text.h"
#include "dos/time.h"
#include "screen/console.h"
#include "screen/terminal.h"
#include "screen/window.h"
#include "shell/shell.h"

namespace {

constexpr auto ExitNote = scramble("Keep your archives safe!");
static_assert(ExitNote.length() <= 24);

}  // namespace

bool FarewellWritten = false;

const char* exit_note() {
  // Static, so the returned pointer stays valid; each call fills it again.
  static char text[ExitNote.length() + 1];
  ExitNote.unscramble(text);
  return text;
}

void quit_shell() {
  const DosTime now = dos_time_of_day();
  wn_close(MainWindow);
  MainWindow = 0;
  wn_restore(StartScreen);
  StartScreen = 0;
  // Leaving full-screen mode is what brings back the terminal's own screen.
  terminal_end();
  console_write("\nThanks for using MIVO!");
  FarewellWritten = true;
  if (now.second >= 51 && now.second <= 55) console_printf("\n%s", exit_note());
  // A normal end is a success whatever the second, so `mivo && ...` goes on.
  dos_exit(0);
}
