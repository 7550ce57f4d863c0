#include "archiver/run_command.h"

#include <errno.h>
#include <signal.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/environment.h"
#include "dos/error_words.h"
#include "dos/exec.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/terminal.h"

namespace {

// What a status says, for the tools' ends that a number alone hides: a
// stop signal (128 + its number), a full disk (the errno ENOSPC that the
// tools end with), the file-size limit (128 + SIGXFSZ), and any other
// signal that ended the tool or the program it ran.
std::string status_in_words(int status) {
  if (status == 128 + SIGINT || status == 128 + SIGTERM || status == 128 + SIGHUP) return "interrupted";
  if (status == ENOSPC) return "the disk is full";
  if (status == 128 + SIGXFSZ) return "the file-size limit was reached";
  const int sig = status - 128;
  if (sig > 0 && sig < NSIG) return "killed by signal " + std::to_string(sig) + ": " + strsignal(sig);
  return "";
}

// Its messages stay on the normal screen until the user has read them.
void show_until_a_key(const std::string& text) {
  console_printf("%s", text.c_str());
  console_flush();
  wait_key_normal_screen();
}

// False when the line was refused; else the interpreter's status (below 0
// when it could not be started) in *status_out.
bool run_line(const char* line, int* status_out) {
  const char* comspec = dos_getenv("COMSPEC");
  if (comspec == nullptr) return false;
  if (std::strlen(line) > static_cast<size_t>(kCommandLineMax)) return false;
  console_flush();
  terminal_suspend();
  // The line goes as one argument, as the command tail carried it; no
  // host shell ever sees it.
  const int status = dos_exec(comspec, {comspec, "/c", line});
  const char* const key = "Press any key to return to MIVO.\n";
  if (status < 0) {
    show_until_a_key(std::string("mivo: cannot run ") + comspec + ": " + dos_error_words(-status) + "\n" + key);
  } else if (status != 0) {
    const std::string words = status_in_words(status);
    // The words take the key's request to a line of its own, so that
    // neither line wraps on the 80 columns.
    if (!words.empty())
      show_until_a_key("The command ended with status " + std::to_string(status) + " (" + words + ").\n" + key);
    else
      show_until_a_key("The command ended with status " + std::to_string(status) + ". " + key);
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
