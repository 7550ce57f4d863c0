// Programs that MIVO starts: spawned without a shell, waited for, and
// known to the clean-up of a signal while they run.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

// A program to start: argument vector, working folder, TMPDIR and
// standard input and output. No shell ever sees any of it.
constexpr int kDosChildNullInput = -1;  // standard input from /dev/null
constexpr int kDosChildInherit = -2;    // standard input inherited
struct DosChild {
  std::string program;             // "" runs argv[0]; a name without a slash is searched on PATH
  std::vector<std::string> argv;   // argv[0] included
  std::string cwd;                 // "" keeps the working directory
  std::string tmpdir;              // TMPDIR for the child, "" keeps it
  int stdin_fd = kDosChildNullInput;
  int stdout_fd = -1;              // -1: inherited
};

// Starts the child: its pid, or minus the error number (ENOENT, EACCES ...)
// when it cannot be started; nothing runs when its working folder or its
// standard input and output cannot be arranged. Signals that we ignore or
// block are back to their defaults in the child. The child is known to
// dos_signal_cleanup from the moment it exists until dos_wait has it.
int dos_spawn(const DosChild& child);
// Waits for it: its exit status, 128 + signal when killed, minus the
// error number when it could not be waited for (and, for a pid that
// dos_spawn gave as an error, that error). While it waits,
// dos_running_child names the child.
int dos_wait(int pid);
// Both, with SIGINT and SIGQUIT held off while waiting (DosInterruptsToChild).
int dos_run(const DosChild& child);

// The system's load-and-execute service: runs the host program with the
// arguments (argv[0] included) on our standard input, waits, and returns
// its exit status, or minus the error number when it could not be started.
int dos_exec(const std::string& program, const std::vector<std::string>& argv);

// While it lives, Ctrl-C and Ctrl-\ from the terminal are the child's: the
// caller waits for the child and tidies up. A SIGINT or SIGQUIT sent to us
// meanwhile (by kill) is kept and acts when it ends, as it would have.
class DosInterruptsToChild {
 public:
  DosInterruptsToChild();
  ~DosInterruptsToChild();
  DosInterruptsToChild(const DosInterruptsToChild&) = delete;
  DosInterruptsToChild& operator=(const DosInterruptsToChild&) = delete;

 private:
  struct sigaction old_int_ = {}, old_quit_ = {};
};

// A child started and not yet waited for, 0 when none; async-signal-safe.
int dos_running_child();
