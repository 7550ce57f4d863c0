#include <cstdio>

#include "dos/dos.h"
#include "tools/tools.h"

int run_list(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: list FILE\n");
    return 2;
  }
  if (!tool_init_drives("list")) return 1;
  std::string full;
  if (!full_dos_path(argv[1], &full)) full = argv[1];
  std::string host;
  if (!dos_host_path(full.c_str(), &host) || !host_is_file(host)) {
    tool_error("list", "File not found - " + full);
    return 1;
  }

  // PAGER may carry options; it is split into words, never given to a shell.
  std::vector<std::string> pager = {"less"};
  if (const char* p = dos_getenv("PAGER")) {
    std::vector<std::string> words = split_blanks(p);
    if (!words.empty()) pager = words;
  }
  DosChild child;
  child.argv = pager;
  child.argv.push_back(host);
  child.stdin_fd = 0;
  int status = dos_run(child);
  if (status < 0) tool_error("list", "cannot run the pager " + pager[0]);
  return status < 0 ? 1 : status;
}
