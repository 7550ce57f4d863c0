#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "dos/environment.h"
#include "dos/exit.h"
#include "dos/scratch.h"
#include "screen/console.h"
#include "screen/terminal.h"
#include "shell/options.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  CommandLine line = read_command_options(argc, argv);
  if (!line.error.empty()) {
    std::fprintf(stderr, "%s\n", line.error.c_str());
    return kUsageStatus;
  }
  if (line.run != nullptr) return line.run(line);

  std::string error;
  if (!dos_init_drives(&error)) {
    std::fprintf(stderr, "mivo: %s\n", error.c_str());
    return 1;
  }
  dos_default_comspec(dos_self_executable().c_str());
  terminal_install_handlers();

  // Host paths become DOS paths before the analysis sees them.
  // The words after the options, as start-up takes them; host paths
  // become DOS paths before the analysis sees them.
  std::vector<char*> args = {argv[0]};
  for (std::string& word : line.operands) args.push_back(word.data());
  PathText argument;
  if (args.size() == 2) {
    std::string why;
    if (!dos_form_of_argument(args[1], &argument, &why)) {
      std::fprintf(stderr, "mivo: %s: %s\n", args[1], why.c_str());
      return 1;
    }
    args[1] = argument.data();
  }

  int status = 1;
  try {
    mivo_start(static_cast<int>(args.size()), args.data());
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  // Whatever end it was, no scratch file or work folder stays behind.
  dos_scratch_remove_all();
  terminal_end();
  // DOS put its prompt on a fresh line; a Linux shell does not.
  if (FarewellWritten && isatty(STDOUT_FILENO)) console_write("\n");
  console_flush();
  return status;
}
