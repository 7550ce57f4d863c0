#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "dos/environment.h"
#include "dos/error_words.h"
#include "dos/exec.h"
#include "dos/paths.h"
#include "dos/signal_cleanup.h"
#include "tools/tools.h"

namespace {

const char* const kTool = "list";

bool read_whole(const std::string& host, std::string* bytes) {
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && st.st_size <= static_cast<off_t>(kDosTextMax) &&
            read_up_to(fd, kDosTextMax, bytes) == ReadEnd::kEnd;
  close(fd);
  return ok;
}

// The pager reads the converted text on its standard input.
int page_text(std::vector<std::string> pager, const std::string& text) {
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return -errno;
  DosInterruptsToChild interrupts;
  DosChild child;
  child.argv = pager;
  child.stdin_fd = pipefd[0];
  int pid = dos_spawn(child);
  close(pipefd[0]);
  // A pager that quits before the end stops the writing, not the program.
  signal(SIGPIPE, SIG_IGN);
  if (pid > 0) write_all(pipefd[1], text);
  close(pipefd[1]);
  return dos_wait(pid);
}

// A stop signal ends the pager first, so that none runs on after list on
// the user's terminal, then ends list as the signal would.
void stop_pager_and_end(int sig) {
  dos_signal_cleanup();
  signal(sig, SIG_DFL);
  raise(sig);
}

void stop_pager_on_stop_signals() {
  struct sigaction stop = {};
  stop.sa_handler = stop_pager_and_end;
  sigemptyset(&stop.sa_mask);
  sigaddset(&stop.sa_mask, SIGTERM);
  sigaddset(&stop.sa_mask, SIGHUP);
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGHUP, &stop, nullptr);
}

}  // namespace

int run_list(int argc, char** argv) {
  const bool raw = argc == 3 && std::strcmp(argv[1], "--raw") == 0;
  if ((argc != 2 && !raw) || (argc == 2 && std::strcmp(argv[1], "--raw") == 0)) {
    std::fprintf(stderr, "usage: list [--raw] FILE\n");
    return 2;
  }
  const char* operand = argv[argc - 1];
  if (!tool_init_drives(kTool)) return 1;
  std::string full;
  if (!full_dos_path(operand, &full)) full = operand;
  std::string host;
  if (!dos_host_path(full.c_str(), &host) || !host_is_file(host)) {
    tool_error(kTool, "File not found - " + full);
    return 1;
  }

  // PAGER may carry options; it is split into words, never given to a shell.
  // Without it, the system's choice (Debian's pager alternative), else less.
  std::vector<std::string> pager;
  if (const char* p = dos_getenv("PAGER")) pager = split_blanks(p);
  if (pager.empty()) pager = {find_on_path("pager").empty() ? "less" : "pager"};
  stop_pager_on_stop_signals();
  std::string bytes, text;
  int status;
  if (!raw && read_whole(host, &bytes) && dos_text_converted(bytes, &text)) {
    status = page_text(pager, text);
  } else {
    DosChild child;
    child.argv = pager;
    child.argv.push_back(host);
    child.stdin_fd = kDosChildInherit;
    status = dos_run(child);
  }
  if (status < 0) tool_error(kTool, "cannot run the pager " + pager[0] + ": " + dos_error_words(-status));
  return status < 0 ? 1 : status;
}
