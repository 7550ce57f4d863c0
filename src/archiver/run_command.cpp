#include "archiver/run_command.h"

#include <errno.h>
#include <signal.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/terminal.h"

namespace {

// What a status says, for the tools' ends that a number alone hides: a
// stop signal (128 + its number), a full disk (the errno ENOSPC that the
// tools end with) and the file-size limit (128 + SIGXFSZ).
const char* status_in_words(int status) {
  if (status == 128 + SIGINT || status == 128 + SIGTERM || status == 128 + SIGHUP) return "interrupted";
  if (status == ENOSPC) return "the disk is full";
  if (status == 128 + SIGXFSZ) return "the file-size limit was reached";
  return nullptr;
}

// False when the line was refused; else the interpreter's status (-1 when
// it could not be started) in *status_out.
bool run_line(const char* line, int* status_out) {
  const char* comspec = dos_getenv("COMSPEC");
  if (comspec == nullptr) return false;
  if (std::strlen(line) > static_cast<size_t>(kCommandLineMax)) return false;
  console_flush();
  terminal_suspend();
  // The line goes as one argument, as the command tail carried it; no
  // host shell ever sees it.
  int status = dos_exec(comspec, {comspec, "/c", line});
  // Its messages stay on the normal screen until the user has read them.
  if (status != 0) {
    const char* words = status_in_words(status);
    // The words take the key's request to a line of its own, so that
    // neither line wraps on the 80 columns.
    if (words != nullptr)
      console_printf("The command ended with status %d (%s).\nPress any key to return to MIVO.\n", status, words);
    else
      console_printf("The command ended with status %d. Press any key to return to MIVO.\n", status);
    console_flush();
    wait_key_normal_screen();
  }
  *status_out = status;
  return true;
}

}  // namespace

int16_t run_command(const char* line) {
  int status = 0;
  return run_line(line, &status) ? 0 : -1;
}

bool run_command_ok(const char* line) {
  int status = -1;
  return run_line(line, &status) && status == 0;
}

void reset_text_mode() { console_text_mode(); }
