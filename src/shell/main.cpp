#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "archiver/test_archives.h"
#include "dos/dos.h"
#include "screen/console.h"
#include "screen/terminal.h"
#include "shell/shell.h"

namespace {

const char kUsage[] =
    "Usage: mivo [ARGUMENT]\n"
    "A full-screen shell for ARC archives.\n"
    "\n"
    "ARGUMENT, a DOS path (C:\\UTIL\\DOCS.ARC) or a host path (~/arcs, ./docs.arc):\n"
    "  (none)       the *.ARC files of the current folder\n"
    "  FOLDER       the *.ARC files of that folder\n"
    "  MASK         the files that match it, e.g. '*.*' or 'C:\\SRC\\*.C'\n"
    "  ARCHIVE      the members of that archive (.ARC may be left out)\n"
    "  r            print the banner and end\n"
    "\n"
    "Drives: MIVO_DRIVES maps DOS drive letters to host folders,\n"
    "  e.g. MIVO_DRIVES='C=/;D=/mnt/usb'. Unset, C: is the host root /.\n"
    "\n"
    "Keys: arrows, PgUp/PgDn, Home/End move the bar; T tags, N untags all;\n"
    "  S selects by name; Enter opens an archive or views a file; H shows help;\n"
    "  A F M U add, freshen, move, update; E X extract; V view; P print;\n"
    "  D or Alt-D delete; Alt-C copy; Alt-M move or rename; C change drive/path;\n"
    "  Esc goes back or ends; Alt-X ends from either list (not in a prompt).\n"
    "\n"
    "  --test PATH...  test archives (files, or the *.ARC files of folders)\n"
    "               with MIVO's own decoder; status 0 when all are whole\n"
    "  --help       this text\n"
    "  --version    the version\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("mivo %s\n", MIVO_VERSION);
    return 0;
  }

  if (argc >= 2 && std::strcmp(argv[1], "--test") == 0) {
    return test_archives_command(argc - 2, argv + 2, stdout, stderr);
  }

  std::string error;
  if (!dos_init_drives(&error)) {
    std::fprintf(stderr, "mivo: %s\n", error.c_str());
    return 1;
  }
  dos_default_comspec(dos_self_executable().c_str());
  terminal_install_handlers();

  // Host paths become DOS paths before the analysis sees them.
  PathText argument;
  char* args[3] = {argv[0], nullptr, nullptr};
  if (argc == 2) {
    std::string why;
    if (!dos_form_of_argument(argv[1], &argument, &why)) {
      std::fprintf(stderr, "mivo: %s: %s\n", argv[1], why.c_str());
      return 1;
    }
    args[1] = argument.data();
  }

  int status = 1;
  try {
    mivo_start(argc == 2 ? 2 : argc, argc == 2 ? args : argv);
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
