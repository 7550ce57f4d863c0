// What a signal handler does before the program ends.
#pragma once

// From a signal handler: asks every child that MIVO started and has not
// yet waited for to stop (SIGTERM), waits until each has tidied up and
// ended (up to half a minute), and removes what the scratch registry
// holds. Async-signal-safe.
void dos_signal_cleanup();
