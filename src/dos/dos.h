// The host as DOS: drives, 8.3 names, directory search, file handles,
// the time of day, the environment and the end of the program.
// Every path that comes in or goes out here is a DOS path (C:\UTIL\*.ARC);
// host paths never leave this layer except through dos_host_path.
#pragma once

#include <signal.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dos/fixed_text.h"
#include "dos/exit.h"
#include "dos/drives.h"
#include "dos/paths.h"
#include "dos/names.h"
#include "dos/attributes.h"
#include "dos/find.h"
#include "dos/pinned.h"
#include "dos/target.h"
#include "dos/files.h"
#include "dos/replace_file.h"
#include "dos/time.h"
#include "dos/environment.h"
#include "dos/error_words.h"

// ---------------------------------------------------------------- programs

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

// ---------------------------------------------------------------- scratch

// Scratch files and folders (a copy's temporary file, a view's work
// folder, the tools' work folders) are registered here when they are made,
// by host path, and removed when done; whatever is still registered is
// removed at every end of the program and by the handlers of SIGTERM,
// SIGHUP, SIGINT and SIGQUIT.
// Registers an existing host file or folder; the slot, or -1 when the
// registry is full or the path too long.
int dos_scratch_add(const char* host_path);
// Forgets the slot without removing anything: the owner has put the file
// in place or removed it itself.
void dos_scratch_forget(int slot);
// Removes the slot's file, or its folder with all it holds, and forgets it.
void dos_scratch_remove(int slot);
// Removes everything registered, newest first. Async-signal-safe.
void dos_scratch_remove_all();

// ---------------------------------------------------------------- work folders

// A work folder private to this run (mode 0700, "@" and seven characters
// no one can foresee): below the DOS folder where that can be written and
// the path fits, else below the user's temporary folder ($TMPDIR, else
// /tmp) as a drive reaches it. Its DOS path goes to out, and it is
// registered as scratch in *slot. False, with nothing made, when no drive
// reaches a folder that can be written.
bool dos_make_work_folder(const char* dos_dir, char* out, size_t size, int* slot);

// ---------------------------------------------------------------- signal cleanup

// From a signal handler: asks every child that MIVO started and has not
// yet waited for to stop (SIGTERM), waits until each has tidied up and
// ended (up to half a minute), and removes what the scratch registry
// holds. Async-signal-safe.
void dos_signal_cleanup();
