#include "archiver/run_command.h"

#include <cstring>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "screen/console.h"
#include "screen/terminal.h"

int16_t run_command(const char* line) {
  const char* comspec = dos_getenv("COMSPEC");
  if (comspec == nullptr) return -1;
  if (std::strlen(line) > static_cast<size_t>(kCommandLineMax)) return -1;
  console_flush();
  terminal_suspend();
  // The line goes as one argument, as the command tail carried it; no
  // host shell ever sees it.
  dos_exec(comspec, {comspec, "/c", line});
  return 0;
}

void reset_text_mode() { console_text_mode(); }
