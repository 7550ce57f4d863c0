#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos/dos.h"

extern char** environ;

namespace {

// The child that dos_exec waits for, read by the signal handlers.
volatile sig_atomic_t running_child = 0;

// What the child must not inherit from us: ignored signals stay ignored
// across exec, and MIVO ignores some of them while it waits.
void default_signals(posix_spawnattr_t* attr) {
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&defaults, sig);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(attr, &defaults);
  posix_spawnattr_setsigmask(attr, &none);
  posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// The environment with TMPDIR set to the value given.
std::vector<char*> environment_with_tmpdir(const std::string& tmpdir, std::string* entry) {
  std::vector<char*> env;
  *entry = "TMPDIR=" + tmpdir;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("TMPDIR=", 0) != 0) env.push_back(*e);
  }
  env.push_back(entry->data());
  env.push_back(nullptr);
  return env;
}

}  // namespace

int dos_spawn(const DosChild& child) {
  if (child.argv.empty() || child.argv[0].empty()) return -1;
  std::vector<std::string> args = child.argv;
  std::vector<char*> c_args;
  for (std::string& a : args) c_args.push_back(a.data());
  c_args.push_back(nullptr);
  const std::string& program = child.program.empty() ? child.argv[0] : child.program;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (child.stdin_fd == kDosChildNullInput) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  } else if (child.stdin_fd >= 0 && child.stdin_fd != 0) {
    posix_spawn_file_actions_adddup2(&actions, child.stdin_fd, 0);
  }
  if (child.stdout_fd >= 0 && child.stdout_fd != 1) posix_spawn_file_actions_adddup2(&actions, child.stdout_fd, 1);
  if (!child.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, child.cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  default_signals(&attr);

  std::string tmpdir_entry;
  std::vector<char*> env;
  if (!child.tmpdir.empty()) env = environment_with_tmpdir(child.tmpdir, &tmpdir_entry);
  char** envp = child.tmpdir.empty() ? environ : env.data();

  fflush(nullptr);
  pid_t pid = -1;
  int err = program.find('/') == std::string::npos
                ? posix_spawnp(&pid, program.c_str(), &actions, &attr, c_args.data(), envp)
                : posix_spawn(&pid, program.c_str(), &actions, &attr, c_args.data(), envp);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : -1;
}

int dos_wait(int pid) {
  if (pid <= 0) return -1;
  running_child = pid;
  int status = 0;
  pid_t w;
  do {
    w = waitpid(pid, &status, 0);
  } while (w < 0 && errno == EINTR);
  running_child = 0;
  dos_forget_folders();  // the program may have changed any folder
  if (w < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

DosInterruptsToChild::DosInterruptsToChild() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int_);
  sigaction(SIGQUIT, &ignore, &old_quit_);
}

DosInterruptsToChild::~DosInterruptsToChild() {
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGQUIT, &old_quit_, nullptr);
}

int dos_run(const DosChild& child) {
  DosInterruptsToChild interrupts;
  return dos_wait(dos_spawn(child));
}

int dos_exec(const std::string& program, const std::vector<std::string>& argv) {
  DosChild child;
  child.program = program;
  child.argv = argv.empty() ? std::vector<std::string>{program} : argv;
  child.stdin_fd = 0;
  return dos_run(child);
}

int dos_running_child() { return running_child; }
