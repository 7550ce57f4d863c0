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
#include "dos/dos_internal.h"

extern char** environ;

namespace {

// The children started and not yet waited for, read by the signal
// handlers. A tool may run two at once (an extractor and a spooler).
constexpr int kChildSlots = 8;
volatile sig_atomic_t children[kChildSlots];

void note_child(pid_t pid) {
  for (volatile sig_atomic_t& c : children) {
    if (c == 0) {
      c = pid;
      return;
    }
  }
}

void drop_child(pid_t pid) {
  for (volatile sig_atomic_t& c : children) {
    if (c == pid) c = 0;
  }
}

// The signals whose handlers end children: held back while a child is
// started or reaped, so that no handler sees a child that is not in the
// table yet, or a pid that is already free for reuse.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &old_);
  }
  ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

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

// The environment with each entry's variable set as the entry says.
std::vector<char*> environment_with(std::vector<std::string>* entries) {
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    bool replaced = false;
    for (const std::string& entry : *entries)
      replaced = replaced || std::string(*e).rfind(entry.substr(0, entry.find('=') + 1), 0) == 0;
    if (!replaced) env.push_back(*e);
  }
  for (std::string& entry : *entries) env.push_back(entry.data());
  env.push_back(nullptr);
  return env;
}

// The run's aliases, open while the child starts; the child has its own.
struct SharedAliases {
  int fd = dos_detail::share_aliases();
  SharedAliases() = default;
  SharedAliases(const SharedAliases&) = delete;
  SharedAliases& operator=(const SharedAliases&) = delete;
  ~SharedAliases() {
    if (fd >= 0) close(fd);
  }
};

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

  std::vector<std::string> entries;
  if (!child.tmpdir.empty()) entries.push_back("TMPDIR=" + child.tmpdir);
  SharedAliases aliases;
  if (aliases.fd >= 0) entries.push_back(std::string(dos_detail::kSharedAliasesVariable) + "=" + std::to_string(aliases.fd));
  std::vector<char*> env;
  if (!entries.empty()) env = environment_with(&entries);
  char** envp = entries.empty() ? environ : env.data();

  fflush(nullptr);
  pid_t pid = -1;
  int err;
  {
    StopSignalsHeld held;
    err = program.find('/') == std::string::npos
              ? posix_spawnp(&pid, program.c_str(), &actions, &attr, c_args.data(), envp)
              : posix_spawn(&pid, program.c_str(), &actions, &attr, c_args.data(), envp);
    if (err == 0) note_child(pid);
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : -1;
}

int dos_wait(int pid) {
  if (pid <= 0) return -1;
  // Wait for the end without reaping, then reap with the stop signals
  // held, so that the pid leaves the table before it can be reused.
  siginfo_t info;
  int r;
  do {
    info.si_pid = 0;
    r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  } while (r < 0 && errno == EINTR);
  int status = 0;
  pid_t w;
  {
    StopSignalsHeld held;
    do {
      w = waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    drop_child(pid);
  }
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

int dos_running_child() {
  for (volatile sig_atomic_t& c : children) {
    if (c != 0) return c;
  }
  return 0;
}

void dos_detail::stop_children() {
  for (volatile sig_atomic_t& c : children) {
    if (c > 0) kill(c, SIGTERM);
  }
  // Each is waited for as long as it takes to tidy up: a tool ended
  // early would leave its work folders, and its own child running on.
  for (volatile sig_atomic_t& c : children) {
    pid_t pid = c;
    if (pid <= 0) continue;
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    c = 0;
  }
}
