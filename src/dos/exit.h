// The end of the program: every end goes through dos_exit, which main
// turns into its exit status.
#pragma once

// Thrown by dos_exit; main catches it, restores the terminal and returns
// the status, so every end of the program goes through one path.
struct ProgramExit {
  int status;
};

// Ends the program with the status (throws ProgramExit).
[[noreturn]] void dos_exit(int status);

// The status of a fatal end (a copy cut short, a work folder that cannot be
// made or removed, an archive without a date stamp): never that of a
// normal end, so a failure is not taken for success.
constexpr int kFatalStatus = 2;
