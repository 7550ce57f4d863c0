#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos/dos_internal.h"
#include "dos/exec.h"
#include "dos/find.h"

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
// across exec, and MIVO ignores or blocks some of them while it waits.
int default_signals(posix_spawnattr_t* attr) {
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&defaults, sig);
  sigset_t none;
  sigemptyset(&none);
  int err = posix_spawnattr_setsigdefault(attr, &defaults);
  if (err == 0) err = posix_spawnattr_setsigmask(attr, &none);
  if (err == 0) err = posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  return err;
}

// The child's standard input and output and its working folder. A change
// that cannot be arranged stops the start: a tool run in the wrong folder
// would work on the wrong files.
int file_actions(const DosChild& child, posix_spawn_file_actions_t* actions) {
  int err = 0;
  if (child.stdin_fd == kDosChildNullInput) {
    err = posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0);
  } else if (child.stdin_fd >= 0 && child.stdin_fd != 0) {
    err = posix_spawn_file_actions_adddup2(actions, child.stdin_fd, 0);
  }
  if (err == 0 && child.stdout_fd >= 0 && child.stdout_fd != 1)
    err = posix_spawn_file_actions_adddup2(actions, child.stdout_fd, 1);
  if (err == 0 && !child.cwd.empty()) err = posix_spawn_file_actions_addchdir_np(actions, child.cwd.c_str());
  return err;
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
  if (child.argv.empty() || child.argv[0].empty()) return -ENOENT;
  std::vector<std::string> args = child.argv;
  std::vector<char*> c_args;
  for (std::string& a : args) c_args.push_back(a.data());
  c_args.push_back(nullptr);
  const std::string& program = child.program.empty() ? child.argv[0] : child.program;

  std::vector<std::string> entries;
  if (!child.tmpdir.empty()) entries.push_back("TMPDIR=" + child.tmpdir);
  SharedAliases aliases;
  if (aliases.fd >= 0) entries.push_back(std::string(dos_detail::kSharedAliasesVariable) + "=" + std::to_string(aliases.fd));
  std::vector<char*> env;
  if (!entries.empty()) env = environment_with(&entries);
  char** envp = entries.empty() ? environ : env.data();

  posix_spawn_file_actions_t actions;
  int err = posix_spawn_file_actions_init(&actions);
  if (err != 0) return -err;
  posix_spawnattr_t attr;
  err = posix_spawnattr_init(&attr);
  if (err != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -err;
  }
  err = file_actions(child, &actions);
  if (err == 0) err = default_signals(&attr);

  fflush(nullptr);
  pid_t pid = -1;
  if (err == 0) {
    StopSignalsHeld held;
    err = program.find('/') == std::string::npos
              ? posix_spawnp(&pid, program.c_str(), &actions, &attr, c_args.data(), envp)
              : posix_spawn(&pid, program.c_str(), &actions, &attr, c_args.data(), envp);
    if (err == 0) note_child(pid);
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : -err;
}

int dos_wait(int pid) {
  if (pid < 0) return pid;  // the reason the start failed
  if (pid == 0) return -ECHILD;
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
  int wait_err = 0;
  {
    StopSignalsHeld held;
    do {
      w = waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (w < 0) wait_err = errno;
    drop_child(pid);
  }
  dos_forget_folders();  // the program may have changed any folder
  if (w < 0) return -wait_err;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -ECHILD;
}

namespace {

// A SIGINT or SIGQUIT sent to us while a child runs, kept until the child
// has ended. One from the terminal (Ctrl-C, Ctrl-\) reached the child as
// well, which answers it; it is the child's alone.
volatile sig_atomic_t interrupt_noted = 0;
volatile sig_atomic_t quit_noted = 0;

void note_interrupt(int sig, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_KERNEL) return;
  if (sig == SIGINT)
    interrupt_noted = 1;
  else
    quit_noted = 1;
}

// Notes the signal instead of its old action, unless it was ignored.
void note_instead(int sig, struct sigaction* old) {
  if (sigaction(sig, nullptr, old) != 0) return;
  if (!(old->sa_flags & SA_SIGINFO) && old->sa_handler == SIG_IGN) return;
  struct sigaction note = {};
  note.sa_sigaction = note_interrupt;
  note.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&note.sa_mask);
  sigaction(sig, &note, nullptr);
}

}  // namespace

DosInterruptsToChild::DosInterruptsToChild() {
  note_instead(SIGINT, &old_int_);
  note_instead(SIGQUIT, &old_quit_);
}

DosInterruptsToChild::~DosInterruptsToChild() {
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGQUIT, &old_quit_, nullptr);
  // What was sent meanwhile now does what it would have done: MIVO ends
  // as when it is idle, a tool notes its stop.
  const bool interrupt = interrupt_noted, quit = quit_noted;
  interrupt_noted = 0;
  quit_noted = 0;
  if (interrupt) raise(SIGINT);
  if (quit) raise(SIGQUIT);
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

void dos_detail::stop_children(int limit_ms) {
  for (volatile sig_atomic_t& c : children) {
    if (c > 0) kill(c, SIGTERM);
  }
  // Each is waited for while it tidies up: a tool ended early would leave
  // its work folders, and its own child running on. One that has not ended
  // within the limit is left to end on its own, so that a crash or a stop
  // never hangs on a child that does not answer.
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    bool waiting = false;
    for (volatile sig_atomic_t& c : children) {
      const pid_t pid = c;
      if (pid <= 0) continue;
      const pid_t w = waitpid(pid, nullptr, WNOHANG);
      if (w == pid || (w < 0 && errno != EINTR)) {
        c = 0;
      } else {
        waiting = true;
      }
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long waited_ms = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (!waiting || waited_ms >= limit_ms) return;
    const struct timespec pause = {0, 5 * 1000000};
    nanosleep(&pause, nullptr);
  }
}
