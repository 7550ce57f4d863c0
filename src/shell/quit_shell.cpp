#include <array>
#include <cstddef>

#include "dos/dos.h"
#include "screen/console.h"
#include "screen/terminal.h"
#include "screen/window.h"
#include "shell/shell.h"

namespace {

constexpr size_t kExitNoteMax = 24;
constexpr unsigned char kScrambleKey = 0xA7;

// ExitNote is kept scrambled in the program's data, so the text cannot be
// read (or patched) in the executable; only the scrambled bytes get there.
template <size_t N>
consteval std::array<unsigned char, N> scramble(const char (&text)[N]) {
  static_assert(N - 1 <= kExitNoteMax);
  std::array<unsigned char, N> out{};
  for (size_t i = 0; i + 1 < N; ++i)
    out[i] = static_cast<unsigned char>(text[i] ^ static_cast<unsigned char>(kScrambleKey + 3 * i));
  return out;
}

constexpr auto ExitNote = scramble("Keep your archives safe!");

}  // namespace

bool FarewellWritten = false;

const char* exit_note() {
  static char text[ExitNote.size()];
  // Read through volatile: an optimiser that may read the scrambled bytes
  // at build time folds the loop into the plain text.
  const volatile unsigned char* scrambled = ExitNote.data();
  for (size_t i = 0; i + 1 < ExitNote.size(); ++i)
    text[i] = static_cast<char>(scrambled[i] ^ static_cast<unsigned char>(kScrambleKey + 3 * i));
  text[ExitNote.size() - 1] = '\0';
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
  if (now.second >= 51 && now.second <= 55) {
    console_printf("\n%s", exit_note());
    dos_exit(0);
  }
  dos_exit(1);
}
