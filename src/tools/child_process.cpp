/*
 * Starts a program by fork and exec and turns its end into one status number. run_child passes the
 * pid from start_child straight to wait_child; a failed start is -1 in both, so it comes out as -1
 * and not as an exit status.
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tools/tools.h"

pid_t start_child(const ChildSpec& child) {
  if (child.argv.empty()) return -1;
  std::vector<std::string> args = child.argv;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child reports through this pipe that its program did not start.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  // Text still buffered goes out now, ahead of anything the child prints.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid != 0) {
    // The parent's write end must be closed first, or the read would never end. A successful exec
    // closes the child's end and the read gives 0; a failed one delivers errno.
    close(report[1]);
    int err = 0;
    ssize_t n;
    do {
      n = read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (pid > 0 && n > 0) {
      wait_child(pid);
      return -1;
    }
    return pid;
  }
  close(report[0]);

  // Ignored signals stay ignored across exec, so without this a program started by run_child could
  // not be interrupted.
  signal(SIGINT, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
  int in = child.stdin_fd >= 0 ? child.stdin_fd : open("/dev/null", O_RDONLY | O_CLOEXEC);
  bool ready = in >= 0 && dup2(in, 0) >= 0;
  ready = ready && (child.stdout_fd < 0 || dup2(child.stdout_fd, 1) >= 0);
  ready = ready && (child.cwd.empty() || chdir(child.cwd.c_str()) == 0);
  if (!child.tmpdir.empty()) setenv("TMPDIR", child.tmpdir.c_str(), 1);
  if (ready) execvp(argv[0], argv.data());
  int err = errno;
  ssize_t ignored = write(report[1], &err, sizeof err);
  (void)ignored;
  _exit(127);
}

int wait_child(pid_t pid) {
  if (pid < 0) return -1;
  int status = 0;
  pid_t w;
  do {
    w = waitpid(pid, &status, 0);
  } while (w < 0 && errno == EINTR);
  if (w < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // An end by SIGINT, signal 2, gives 130, as in a shell.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int run_child(const ChildSpec& child) {
  struct sigaction ignore = {}, old_int = {}, old_quit = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  int status = wait_child(start_child(child));
  // The caller's own handlers come back only after the child has ended.
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return status;
}
