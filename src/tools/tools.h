// The external programs that MIVO's command lines name: mivo-cmd, pkarc,
// pkxarc and list. Each main only calls its run_ function; the rest is
// shared by them.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arc/arc.h"

// ---------------------------------------------------------------- programs

int run_mivo_cmd(int argc, char** argv);
int run_pkarc(int argc, char** argv);
int run_pkxarc(int argc, char** argv);
int run_list(int argc, char** argv);

// ---------------------------------------------------------------- messages

// "tool: text" on standard error.
void tool_error(const char* tool, const std::string& text);

// Maps the drives from MIVO_DRIVES and the working directory; says why not.
bool tool_init_drives(const char* tool);

// A failed write in the user's words, and the status that MIVO turns back
// into them: 28 (ENOSPC) for a full disk, 128 + SIGXFSZ for the file-size
// limit, 1 for anything else.
struct WriteFailure {
  std::string words;
  int status;
};
WriteFailure write_failure(int err);

// ---------------------------------------------------------------- words

// The words of a command line, split at blanks (spaces and tabs). A run in
// double quotes belongs to its word, blanks and all, without the quotes;
// inside quotes "" stands for one ".
std::vector<std::string> split_blanks(const std::string& line);

// ---------------------------------------------------------------- DOS text

// What a file's bytes are, for showing them on a terminal of today.
enum class TextForm {
  kUtf8,      // valid UTF-8 with LF line ends: shown as it is
  kUtf8CrLf,  // valid UTF-8 with CR LF line ends
  kCp437,     // not UTF-8: code page 437, as DOS wrote text
  kBinary,    // a NUL byte in the first 4 KiB
};
TextForm text_form(const std::string& bytes);

// Text as DOS showed it, for a UTF-8 terminal: CR LF to LF, nothing from
// the first Ctrl-Z on, and for kCp437 each byte from 0x80 up to its
// character (0x00-0x7F are ASCII, controls stay controls).
std::string dos_text_to_utf8(const std::string& bytes, TextForm form);

// The one decision of showing and printing: DOS text (kCp437, kUtf8CrLf)
// is converted into text; UTF-8 with LF ends and binary bytes go as they
// are (false).
bool dos_text_converted(const std::string& bytes, std::string* text);

// Text longer than this is shown and printed as it is.
constexpr size_t kDosTextMax = size_t{64} << 20;

// ---------------------------------------------------------------- streams

// SIGTERM, SIGHUP, SIGINT and SIGQUIT noted rather than ending the tool: arc may be between
// removing the old archive and renaming the new one over it, so it is let
// finish, and the tool tidies up and ends with 128 + the signal.
void catch_stop_signals();
// The signal noted, 0 while none came.
int stop_signal_seen();

// Appends what fd gives up to its end (kEnd), or until more than most
// bytes have come (kMore: the rest is left to read), or an error.
enum class ReadEnd { kEnd, kMore, kError };
ReadEnd read_up_to(int fd, size_t most, std::string* bytes);

// Writes all of the bytes; false when fd takes no more (a reader gone).
bool write_all(int fd, const std::string& bytes);

// ---------------------------------------------------------------- search

// The program that a command word names, as the DOS interpreter finds it:
// case-insensitively, a .COM, .EXE or .BAT ending ignored, in each folder
// in turn. "" when no folder holds it. A word holding a slash names none.
std::string find_command(const std::string& word, const std::vector<std::string>& folders);

// The folders of PATH, in order, without empty entries.
std::vector<std::string> path_folders();

// The folder of the running executable.
std::string own_folder();

// The host path of a program on PATH (exact name), or "".
std::string find_on_path(const std::string& name);

// ---------------------------------------------------------------- archives

struct StoredMember {
  std::string name;  // as stored, any case
  uint8_t method;
  int64_t position;  // of its header
  int64_t length;    // header and data
  uint32_t packed_size = 0;
  uint32_t unpacked_size = 0;
  uint16_t crc = 0;  // CRC-16 of the unpacked data
};

// Where the header walk found an archive's parts, for the tools that
// rewrite it without losing what they do not understand.
struct ArchiveShape {
  int64_t length = 0;  // of the file
  int64_t first = 0;   // the first header; the bytes before it are a stub
  // Where the members that the walk read end: the end marker, a header of
  // a later method, whatever follows a member with an empty name. From
  // here on the bytes go through a rewrite as they are.
  int64_t rest = 0;
  ArcWalkEnd end = ArcWalkEnd::kEndOfFile;
  int64_t end_position = 0;  // where the walk ended
};

// The members of the archive at a DOS path, in archive order, read with
// the header walk. False when the file cannot be opened.
bool read_members(const char* dos_path, std::vector<StoredMember>* members);
// The same, and where the walk found the stub, the rest and its end.
bool read_archive(const char* dos_path, std::vector<StoredMember>* members, ArchiveShape* shape);
// The same over a handle open for reading (a host descriptor will do).
void read_open_archive(int handle, std::vector<StoredMember>* members, ArchiveShape* shape);
// Does the member's data end within the file?
bool member_whole(const StoredMember& member, const ArchiveShape& shape);
// Why the archive cannot be trusted as the walk read it (a header that is
// no header, a member cut short), or "" when it can.
std::string archive_damage(const std::vector<StoredMember>& members, const ArchiveShape& shape);
// Copies length bytes from position of one handle to another; what the end
// of the file cuts goes as it is. False on a read or write error (errno).
bool copy_span(int from, int64_t position, int64_t length, int to);
// Copies spans of one handle and bytes of its own to another in large
// blocks: spans that follow each other are read as one, and the writes
// are a block each however small the members, so that rewriting an
// archive of tens of thousands of members costs a few reads and writes.
// A false result keeps errno of the failed read or write.
class SpanWriter {
 public:
  SpanWriter(int from, int to) : from_(from), to_(to) { buf_.reserve(kBlock); }
  bool copy(int64_t position, int64_t length);  // what the end of the file cuts goes as it is
  bool put(const void* bytes, size_t count);
  bool finish();  // everything written

 private:
  static constexpr size_t kBlock = 1 << 20;
  bool copy_pending();
  bool flush();
  int from_, to_;
  int64_t span_position_ = 0, span_length_ = 0;
  std::vector<uint8_t> buf_;
  bool ok_ = true;
};

// Writes an archive of just these members (copied as they are, in the
// order given) and an end marker to a new host file.
bool write_selection(const char* dos_path, const std::vector<StoredMember>& members, const std::string& host_file);

// Which members the names choose: each name is one stored name (any case),
// never a pattern, since a member may well be called *.TXT, and chooses
// every member of that name. NAME:N (digits after the last colon) chooses
// just the member at place N from 1, and only while it is called NAME, so
// that one of several alike names is meant. A name that chooses none is
// said as the tool ("NAME not found in ARCHIVE") and makes all_found false.
std::vector<bool> members_named(const char* tool, const std::string& archive_dos,
                                const std::vector<StoredMember>& members, const std::vector<std::string>& names,
                                bool* all_found);


// The host name a new extracted file gets: a name stored in upper case only
// in lower case, any other as stored, with every byte that is no host
// character and a leading dot as "_", so that MIVO's DOS mapping finds it
// (as the name itself or an alias).
std::string member_host_name(const std::string& stored);

// A stored name fit for a message: control and code page bytes as \xHH.
std::string shown_member_name(const std::string& stored);

// ---------------------------------------------------------------- DOS paths

// The archive that an operand names. A link is followed: the archive is
// the file it points to (changed there, and the link stays a link).
struct ToolArchive {
  std::string dos;     // full DOS path, ".ARC" added to a name without an extension
  std::string host;    // the real file, or where a new one goes
  std::string folder;  // its host folder
  std::string base;    // its host name there
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
};

// Resolves an archive operand; says why not as the tool: an invalid name,
// a drive or folder that cannot be reached, something that is no file.
// A missing archive is no error here (exists is false).
bool resolve_archive(const char* tool, const std::string& operand, ToolArchive* archive);

// An archive that must be there, its members and where the walk found
// them; says why not.
bool open_members(const char* tool, const std::string& operand, ToolArchive* archive,
                  std::vector<StoredMember>* members, ArchiveShape* shape = nullptr);

// The full DOS form of a path (drive, folders, upper case); false when the
// drive is invalid or it does not fit.
bool full_dos_path(const std::string& path, std::string* full);

// Directory and name joined with one backslash.
std::string join_dos(const std::string& dir, const std::string& name);


// Does the host path name an existing folder / regular file?
bool host_is_folder(const std::string& host);
bool host_is_file(const std::string& host);

// The host folder for temporary files: TMPDIR, else /tmp.
std::string temp_folder();

// A fresh folder below parent (host path) for the tool's own work,
// registered as scratch so that an end by a signal removes it too.
bool make_work_folder(const std::string& parent, const char* tag, std::string* folder);
// Removes it with whatever is left in it.
void remove_work_folder(const std::string& folder);
