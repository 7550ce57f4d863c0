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

namespace dos_detail {
struct FolderListing;
}

// ---------------------------------------------------------------- limits

// A DOS path buffer holds 79 characters and the terminator.
constexpr int kDosPathMax = 80;

// ---------------------------------------------------------------- ending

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

// ---------------------------------------------------------------- drives

// Reads MIVO_DRIVES (default "C=/") and the host's working directory.
// Returns false with a message for the user when the map is malformed or
// the working directory lies inside no mapped drive.
bool dos_init_drives(std::string* error);

// Maps drives explicitly (tests): entries "C=/tmp/x;D=/tmp/y", and the
// host folder that is the working directory (may be empty: all at root).
bool dos_set_drives(const char* map, const char* host_cwd, std::string* error);

// Drive numbers: 0 = A, 1 = B, 2 = C ...
bool dos_drive_valid(int drive);
int dos_current_drive();
// The current directory of the drive, without drive and leading backslash:
// "" at the root, "UTIL\SUB" elsewhere. False for an invalid drive.
bool dos_current_dir(int drive, char* buf, size_t size);

// ---------------------------------------------------------------- paths

// The usual DOS split of a path into drive, directory, name and extension.
// dir runs up to and including the last backslash; ext begins at the last
// dot of the final component and includes it. name holds at most 8 and ext
// at most 4 characters (the dot and 3); longer parts are cut, as the DOS
// split does.
struct DosPathSplit {
  char drive[3];  // "C:" or ""
  char dir[kDosPathMax];
  char name[9];
  char ext[5];
  bool has_drive;
  bool has_dir;
  bool has_name;
  bool has_ext;
  bool has_wildcard;  // * or ? anywhere in the path
  bool cut;           // the final part's name passed 8 or its extension 3 characters
};
DosPathSplit split_dos_path(const char* path);

// The full form of a DOS path: drive letter, colon, backslash, components
// separated by single backslashes, upper case, "." and ".." resolved
// (never above the root), relative parts taken from the drive's current
// directory. The root is "C:\". False when the drive is invalid or the
// result does not fit kDosPathMax.
bool dos_canonical(const char* path, char* out, size_t size);

// The host path of a DOS path. Every folder on the way must exist (found
// through the 8.3 mapping, case-insensitively); the last component may be
// missing, and then gets the lower-case form of its DOS name. False when
// the path cannot name a host file (invalid drive, a folder missing, an
// invalid name, too long).
bool dos_host_path(const char* path, std::string* host);

// Why a host path has no DOS form.
enum class DosHostPathError { kNone, kNoFolder, kNoDrive, kNoDosName, kTooLong };

// The DOS form of a host path (absolute or relative to the working
// directory) through the drive map: /home/u/arcs -> C:\HOME\U\ARCS.
// False when its folder does not exist, it lies inside no drive, a
// component has no DOS name or the result does not fit; why tells which.
bool dos_from_host_path(const char* host_path, char* out, size_t size, DosHostPathError* why = nullptr);

// Does the host path (absolute or relative to the working directory) name
// an existing file or folder?
bool dos_host_exists(const char* host_path);

// ---------------------------------------------------------------- names

// The upper case of a typed or stored character as DOS gives it: a to z
// become A to Z, every other code (~ { | } and the bytes above 127
// included) stays as it is.
constexpr int dos_upper(int c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }
// The host's lower-case form of a DOS name's character: A to Z only.
constexpr int dos_lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
// Every character of the text through dos_upper, in place.
void dos_upper_text(char* s);
// The text with every character through dos_upper, or dos_lower.
std::string dos_upper_string(std::string text);
std::string dos_lower_string(std::string text);
// The order of two texts once upper-cased (< 0, 0, > 0), without making
// either: names as DOS compares them.
int dos_compare_upper(const char* a, const char* b);
bool dos_equal_upper(const std::string& a, const std::string& b);

// True when the text is a valid 8.3 DOS name as it stands (upper case).
bool dos_valid_83(const char* name);

// A byte that a terminal would act on: below 0x20, or 0x7F.
constexpr bool dos_is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }
// May a name stored in an archive become a file in the folder it is
// extracted into? Not when it could leave it (\, /, :, ..), is empty or
// ".", or holds a control byte that would reach a terminal.
bool dos_member_name_safe(const char* stored);
// Does a word name a member by its place, NAME:N? N is the member's place
// from 1 in the header walk, all digits after the last colon; a value too
// big for 32 bits reads as UINT32_MAX, a place no archive has.
struct DosMemberPlace {
  size_t name_length;  // of NAME, before the last colon
  uint32_t position;
};
bool dos_member_place(const char* word, DosMemberPlace* place);

// The DOS names of the entries of one host folder, given its host names in
// any order; result[i] belongs to host_names[i]. Valid names keep their
// upper-cased form, the rest (and later names that upper-case alike) get
// VFAT-style aliases (LONGFI~1.TEX), assigned in the byte order of the host
// names, so they stay the same while the folder does not change.
// What one run has given as aliases in one folder: the alias of each host
// name, and every alias given, also those whose file is gone.
struct DosAliasMemory {
  std::unordered_map<std::string, std::string> by_host;
  std::unordered_set<std::string> given;
};
// With a memory, each host name in it keeps its alias (unless a real name
// now holds it), no alias given goes to another host name, and a new one
// takes the next free number; record keeps the new ones in the memory.
std::vector<std::string> dos_names_for_folder(const std::vector<std::string>& host_names,
                                              DosAliasMemory* memory = nullptr, bool record = false);
// The same for the host names of one host folder, with the aliases that
// the run has given there.
std::vector<std::string> dos_names_in_folder(const std::string& host_folder, const std::vector<std::string>& host_names);

// ---------------------------------------------------------------- search

enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrLabel = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

struct DosFindResult {
  char name[13];  // DOS 8.3 name
  uint64_t size;
  uint16_t date;  // packed DOS date
  uint16_t time;  // packed DOS time
  uint8_t attrib;
  // The entry itself, which the name is only a view of: its host name in
  // the folder and its identity (a link is the link itself).
  std::string host;
  uint64_t dev;
  uint64_t ino;
  // Where host starts in the search's names (dos_find_host_names).
  uint32_t host_at;
};

// Search state between find first and find next: the names that match,
// and the open folder in which find next reads the size, date and
// attributes of only the entries that are asked for.
struct DosFind {
  DosFind() = default;
  DosFind(const DosFind&) = delete;
  DosFind& operator=(const DosFind&) = delete;
  ~DosFind();
  std::shared_ptr<const dos_detail::FolderListing> listing;
  std::vector<bool> hits;  // by entry of the listing: it matches
  size_t hit_count = 0;
  // Where find next goes on in the listing: the offset of the entry, its
  // index and the next of the listing's aliases.
  size_t next_at = 0;
  uint32_t next = 0;
  size_t next_alias = 0;
  int folder_fd = -1;
  std::string folder;  // host folder searched, for dos_pin_found
};

// DOS find first: the pattern's folder is resolved, its final component
// matched as DOS matches (name and extension separately, * fills its field
// with ?). Attribute 0 finds ordinary files only (read-only ones included);
// the hidden, system and directory bits add those entries. Matches come in
// the byte order of their host names. False when nothing matches. An entry
// gone by the time find next reaches it is passed over; out may be nullptr
// (find next then only tells whether one more is there).
bool dos_find_first(const char* pattern, uint8_t attrib, DosFind* find, DosFindResult* out);
bool dos_find_next(DosFind* find, DosFindResult* out);
// For a list that takes every name first and looks at the entries later
// (a folder of tens of thousands of files, of which one page is shown):
// find next that gives only the DOS and host names, without looking at the
// entry (size, date, attributes and identity 0)...
bool dos_find_next_name(DosFind* find, DosFindResult* out);
// How many entries the search found in all.
size_t dos_find_count(const DosFind& find);
// ... and the rest of what find next gives, for the entry of out->host in
// the folder of the same search (which must still be open); false when the
// entry is gone.
bool dos_find_entry(const DosFind& find, DosFindResult* out);
// The host names of the search's folder in one buffer, each terminated,
// which host_at of every result points into; shared, so a list of the
// folder can keep them without a copy. nullptr before find first.
std::shared_ptr<const std::string> dos_find_host_names(const DosFind& find);

// Listings of folders are kept within one command only: the shell calls
// this when a new command begins; a program that ran and every change of
// the DOS layer's own call it too.
void dos_forget_folders();

// Does the DOS name match the DOS pattern (both upper case)?
bool dos_name_matches(const char* pattern, const char* name);

// Attributes of an existing entry; false when it does not exist.
bool dos_get_attributes(const char* path, uint8_t* attrib);

// Do the two paths name one and the same existing host file?
bool dos_same_file(const char* a, const char* b);

// ---------------------------------------------------------------- pinned files

// A file chosen by its DOS name, held by the host file it named then, so
// that an operation on several files acts on exactly those even when an
// earlier change renumbers the aliases of the folder.
struct DosPinned {
  std::string host;  // host path of the entry (a link is the link itself)
  uint64_t dev = 0;
  uint64_t ino = 0;
};
// False when the path names no existing entry.
bool dos_pin(const char* path, DosPinned* pin);
// The pin of an entry that a search found, from what the search recorded
// (its folder, host name and identity), never from a name looked up later.
DosPinned dos_pin_found(const std::string& folder, const std::string& host_name, uint64_t dev, uint64_t ino);
// Is the entry still there, and still the same file?
bool dos_pinned_same(const DosPinned& pin);
// The DOS path that names the pinned entry now; false when it is gone or
// its name now holds another file, or the path does not fit.
bool dos_pinned_current(const DosPinned& pin, char* out, size_t size);

// What the host says of a pinned entry, for the user to read: its host
// path, and of the file it is (through a link) the size, mode bits, owner,
// group and modification time; link_target is where a link points.
struct DosHostDetails {
  std::string path;
  std::string link_target;  // "" for no link
  uint64_t size = 0;
  unsigned mode = 0;  // st_mode: type and permission bits
  unsigned uid = 0, gid = 0;
  std::string owner, group;  // the names, else the numbers
  int64_t mtime = 0;         // seconds since 1970
};
// False when the entry is not there.
bool dos_host_details(const DosPinned& pin, DosHostDetails* out);

// Opens the pinned file for reading; -1 when it is gone or its name now
// holds another file.
int dos_open_pinned(const DosPinned& pin);
// Deletes the pinned file as dos_delete does; false when it is gone, holds
// another file, is read-only or its folder refuses.
bool dos_delete_pinned(const DosPinned& pin);

// ---------------------------------------------------------------- targets

// The entry that a copy or a move writes: the host file that it would
// really replace, never a file that happens to have the alias.
struct DosTarget {
  std::string host;  // host path
};
// The entry of the host name kept from a source in a DOS folder; false when
// the folder does not exist or the name is not one entry's name.
bool dos_target_named(const char* dos_folder, const std::string& host_name, DosTarget* target);
// The same in two steps, for a batch into one folder: the folder, looked up
// once (false when it does not exist), then each host name in it.
bool dos_target_folder(const char* dos_folder, DosTarget* folder);
bool dos_target_in(const DosTarget& folder, const std::string& host_name, DosTarget* target);
// The entry that a typed DOS path names: an existing file by its DOS name
// (an alias included), else a new one under the name's lower-case form.
bool dos_target_typed(const char* path, DosTarget* target);
// Is something there? Its attributes when so.
bool dos_target_exists(const DosTarget& target, uint8_t* attrib);
// The DOS path that names the target now, or would name it once written.
bool dos_target_dos_path(const DosTarget& target, char* out, size_t size);
// Is the target the pinned file itself (also through a link)?
bool dos_target_is(const DosTarget& target, const DosPinned& pin);

// ---------------------------------------------------------------- files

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

// A new file written beside the one it is to replace (a hidden temporary
// file in the same folder), put in its place by one rename() only when it
// is complete, so that a failure at any point leaves the old file as it was.
// A copy over a file that other names share, or in a folder the user may
// not write, is written into that file itself, once its space is reserved.
// The failures set errno.
struct DosNewFile {
  int handle = -1;        // for dos_write and dos_copy_bytes
  std::string temp;       // host path of the temporary file; empty in place
  std::string target;     // host path it is to take (a link's own target)
  int scratch = -1;       // its slot in the scratch registry while it is one
  bool in_place = false;  // the old file itself is being written
  bool stamped = false;   // the time of last change it is to have
  int64_t stamp_sec = 0;
  long stamp_nsec = 0;
};
// Opens the temporary file for the path; false where DOS refuses to write
// it: a missing folder, an invalid name, a read-only file, a folder, a
// device. An existing file lends the new one its owner, group and mode
// where the user may give them; a file system that keeps none is no error.
bool dos_new_file(const char* path, DosNewFile* file);
// The same for a target that the file open at like_handle is copied to: a
// new file gets its permission bits, and an existing one that must be
// written in place has the space for all of its bytes reserved first.
bool dos_new_file_at(const DosTarget& target, int like_handle, DosNewFile* file);
// Flushes the new file to the disk, closes it and renames it over the path
// (written in place: cuts it where the writing ended); false, with the
// temporary file removed, when any of that fails.
bool dos_new_file_commit(DosNewFile* file);
// The time of last change (Unix seconds and nanoseconds) that the file is
// to have once committed. A time that the file system cannot keep is no
// failure of the commit.
void dos_new_file_stamp(DosNewFile* file, int64_t seconds, long nanoseconds);
// Closes and removes the temporary file (nothing when there is none).
void dos_new_file_discard(DosNewFile* file);

enum DosMoveResult { kDosMoved, kDosMoveFailed, kDosMoveOtherFileSystem };
// Moves a file within one drive by one rename(). With replace, an ordinary
// file that the user may write at `to` is replaced by that same rename;
// without, any entry at `to` makes it fail. kDosMoveOtherFileSystem when
// `to` lies on another mounted file system of the drive: the caller copies
// and deletes, as between drives.
DosMoveResult dos_move(const char* from, const char* to, bool replace);
// The same for a pinned file and a target (the caller has checked that
// both lie on one drive); kDosMoveFailed when the pin no longer holds.
DosMoveResult dos_move_pinned(const DosPinned& from, const DosTarget& to, bool replace);

// ---------------------------------------------------------------- time

struct DosTime {
  int hour;
  int minute;
  int second;
  int hundredths;
};

// Time of day with hundredths, from the clock that is set (the host's
// local time by default).
DosTime dos_time_of_day();
using DosClock = DosTime (*)();
// Tests set their own clock; nullptr puts the host's clock back.
void dos_set_clock(DosClock clock);
// The host's time now as file stamps count it (CLOCK_REALTIME), for
// telling how old a stamp is; a test sets a clock of its own here too.
struct timespec dos_host_time();
using DosHostClock = struct timespec (*)();
void dos_set_host_clock(DosHostClock clock);

// Packing of DOS dates and times; a timestamp is held within 1 January
// 1980 to 31 December 2107, seconds in 2-second steps.
uint16_t dos_pack_date(int year, int month, int day);
uint16_t dos_pack_time(int hour, int minute, int second);
void dos_pack_timestamp(int64_t unix_time, uint16_t* date, uint16_t* time);
int64_t dos_unpack_timestamp(uint16_t date, uint16_t time);

// ---------------------------------------------------------------- environment

// The value of a variable; nullptr when it is not set or empty.
const char* dos_getenv(const char* name);
// Sets COMSPEC to the mivo-cmd that belongs to the running program when
// COMSPEC is unset or empty. self_exe is the host path of the executable.
void dos_default_comspec(const char* self_exe);
// The host path of the running executable; "" when it cannot be read.
std::string dos_self_executable();
// The folder of the external programs (the install configuration's
// libexec/mivo, relative to bin/), found from the host path of the running
// executable.
std::string dos_tools_dir(const char* self_exe);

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

// Why a call failed, in words for a message after a colon: the errno that
// it left ("permission denied", "no such file or directory", "the disk is
// full", ...).
std::string dos_error_words(int err);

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
