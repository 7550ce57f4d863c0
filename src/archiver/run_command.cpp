#include "archiver/run_command.h"

#include <cstring>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/terminal.h"

int16_t run_command(const char* line) {
  const char* comspec = dos_getenv("COMSPEC");
  if (comspec == nullptr) return -1;
  if (std::strlen(line) > static_cast<size_t>(kCommandLineMax)) return -1;
  console_flush();
  terminal_suspend();
  // The line goes as one argument, as the command tail carried it; no
  // host shell ever sees it.
  int status = dos_exec(comspec, {comspec, "/c", line});
  // Its messages stay on the normal screen until the user has read them.
  if (status != 0) {
    console_printf("The command ended with status %d. Press any key to return to MIVO.\n", status);
    console_flush();
    wait_key_normal_screen();
  }
  return 0;
}

void reset_text_mode() { console_text_mode(); }
