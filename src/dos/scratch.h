// The registry of scratch files and folders, removed at every end.
#pragma once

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
