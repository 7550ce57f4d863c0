// DOS file handles and the calls on files and folders by DOS path.
#pragma once

#include <cstddef>
#include <cstdint>

enum DosOpenMode { kDosRead = 0, kDosWrite = 1, kDosReadWrite = 2 };

// Handles are small non-negative numbers; -1 means failure.
// Opening a read-only file for writing fails, as on DOS.
int dos_open(const char* path, DosOpenMode mode);
// Opens for writing, creating a normal file when none exists; an existing
// file is not emptied.
int dos_open_or_create(const char* path);
// Creates a new file or empties an existing one, open for writing.
int dos_create(const char* path);
long dos_read(int handle, void* buf, size_t count);         // -1 on error
long dos_write(int handle, const void* buf, size_t count);  // -1 on error
// Reads at an offset without moving the handle; -1 on error.
long dos_read_at(int handle, int64_t offset, void* buf, size_t count);
// Seek as lseek does (SEEK_SET, SEEK_CUR, SEEK_END); returns the new
// position or -1.
int64_t dos_seek(int handle, int64_t offset, int whence);
// Cuts the file at the handle's current position.
bool dos_truncate_here(int handle);
bool dos_close(int handle);
// Copies the rest of the file at `in` to `out` from their positions, in the
// kernel where it can, else in large blocks. A failure sets errno.
enum DosCopyResult { kDosCopied, kDosReadFailed, kDosWriteFailed };
DosCopyResult dos_copy_bytes(int in, int out);
bool dos_get_ftime(int handle, uint16_t* date, uint16_t* time);
bool dos_set_ftime(int handle, uint16_t date, uint16_t time);

bool dos_mkdir(const char* path);
bool dos_rmdir(const char* path);
// Rename or move within one drive; false across drives or on failure.
bool dos_rename(const char* from, const char* to);
// Deletes an ordinary file; false for a read-only or missing file.
bool dos_delete(const char* path);
