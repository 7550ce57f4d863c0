// The program's shared state: the shell state and its mode stack, the list
// view, the paths, the entry tables and their tags, the drawing attribute
// and the main window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "screen/window.h"
#include "dos/fixed_text.h"

constexpr int kFileLineWidth = 44;
constexpr int kMemberLineWidth = 64;
constexpr int kListFirstRow = 5;
constexpr int kListLastRow = 22;
constexpr int kListRows = 18;

// What the argument or a typed path named: what start-up shows first.
enum class InitialMode : int16_t {
  NothingMatched = 0,
  FileList = 1,      // a folder of archives, or a pattern
  ArchiveNamed = 2,  // one archive
};

// A command loop and the list it runs over.
enum class ShellMode : int16_t {
  FileList,      // start-up's file list
  Archive,       // the member list of an archive
  SourcePicker,  // the file list lent to archive mode as its source
};

// The command loops that run, outermost first: at most three, always in the
// order file list, archive, source picker. The innermost one's list is the
// active list. A loop enters its mode when it starts and leaves it when a
// step ends it: what runs is held here and nowhere else.
struct ModeStack {
  ShellMode levels[3];
  int16_t depth;
};

// What a command step tells the loop that ran it to do next. The loop that
// entered a mode is the one that leaves it.
enum class StepResult : int16_t {
  Stay,     // the next step of this loop
  Leave,    // this loop ends (Esc below the outermost level)
  Confirm,  // the source picker ends with its files chosen (Enter)
  Relist,   // the file list reads its folder again (after Enter, Alt-F)
};

struct ShellStateFields {
  InitialMode initial_mode;
  int32_t tagged_count;  // tagged entries of the active list
  ModeStack modes;
};
extern ShellStateFields ShellState;

// A loop of the mode starts inside the innermost one (nothing past three).
void enter_mode(ShellMode mode);
// The innermost loop ends (nothing when none runs).
void leave_mode();
// Whether the mode's loop is the innermost one that runs.
bool innermost_mode_is(ShellMode mode);
// The member list of an archive is the active list.
bool archive_is_active();
// Only start-up's file-list loop runs.
bool only_file_list_runs();

struct ListViewFields {
  int32_t count;
  int32_t selected;
  int32_t bar_row;
  int32_t top;
  int32_t text_col;
  int32_t line_width;
};
extern ListViewFields ListView;

extern PathText SourceSpec;
extern PathText ListDir;
extern PathText StartDir;
extern WindowHandle StartScreen;
extern WindowHandle MainWindow;
extern int16_t DrawAttr;

// What the scan recorded of one listed file: the host file that its line
// shows. Its DOS name is only how that file looks in this folder now; every
// operation on the entry acts on the host file. The line itself is made
// only when it is shown: a folder may hold tens of thousands of files.
struct FileEntry {
  uint64_t size = 0;
  uint64_t ino = 0;  // identity, with the device (file_entry_dev): a link is the link itself
  uint32_t host = 0;  // where its host name starts in FileEntries.host_names
  uint16_t date = 0;
  uint16_t time = 0;
  uint8_t attrib = 0;
  bool known : 1 = false;  // size, date, attributes and identity read
  bool gone : 1 = false;   // known: gone since its name was read
  // Its device is not FileEntries.dev but the one in FileEntries.other_devs
  // (a mount inside the folder): a folder of a million files holds one
  // device, not a million.
  bool other_dev : 1 = false;
  char name[13] = {};  // DOS name as listed
  bool operator==(const FileEntry&) const = default;
};
static_assert(sizeof(FileEntry) <= 40, "a file list entry is held for every file of a folder");
// One member of the archive as its header gave it.
struct MemberEntry {
  uint32_t packed;
  uint32_t unpacked;
  uint16_t date;
  uint16_t time;
  uint8_t method;
  char name[13];  // stored name, terminated
  // A member is its place, not its name, since names may repeat in any case.
  int32_t position;  // from 1, in the order of the header walk
  bool shared_name;  // another member of the archive is called alike, ignoring case
  bool operator==(const MemberEntry&) const = default;
};
// Every entry of the list, in list order.
extern std::vector<FileEntry> FileTable;
extern std::vector<MemberEntry> MemberTable;

// The host folder that FileTable was read from, and the host names of its
// files, each terminated, in one buffer: the folder's own listing, shared
// rather than copied (it may hold names that the list does not show).
struct FileRecords {
  std::string folder;
  std::shared_ptr<const std::string> host_names;
  uint64_t dev = 0;  // the device of the entries, but for other_devs
  std::unordered_map<uint32_t, uint64_t> other_devs;  // by FileEntry::host
};
extern FileRecords FileEntries;
// The device of file list entry i, with its ino its identity; 0 outside
// the list.
uint64_t file_entry_dev(int i);
// The record of file list entry i; an empty record outside the list.
const FileEntry& file_entry(int i);
// The host name of file list entry i; "" outside the list.
const char* file_entry_host(int i);

// One tag flag per entry, held only as far as an entry was ever tagged:
// an entry past the flags held is untagged.
class TagFlags {
 public:
  int8_t operator[](int i) const { return i >= 0 && static_cast<size_t>(i) < flags_.size() ? flags_[i] : 0; }
  // A negative index is no entry: what is written there goes nowhere.
  int8_t& operator[](int i) {
    if (i < 0) return nowhere();
    if (static_cast<size_t>(i) >= flags_.size()) grow(i);
    return flags_[static_cast<size_t>(i)];
  }
  // Entry i left the list: the flags after it move up one.
  void erase(int i) {
    if (i >= 0 && static_cast<size_t>(i) < flags_.size()) flags_.erase(flags_.begin() + i);
  }
  // Every flag back to 0.
  void clear() { flags_.clear(); }
  // The flags of the first n entries back to 0; those after stay.
  void clear_first(int n) {
    for (size_t i = 0; i < flags_.size() && i < static_cast<size_t>(n > 0 ? n : 0); ++i) flags_[i] = 0;
  }

 private:
  // Out of line: GCC 12 at -O3 misreads the vector's new size when the
  // growth is inlined at a caller, and flags a write past it.
  void grow(int i);
  static int8_t& nowhere();
  std::vector<int8_t> flags_;
};
struct TagTable {
  TagFlags flags;
};
extern TagTable FileTags;
extern TagTable MemberTags;

// Entry i is tagged: its flag is 1 (an index outside the table never is).
bool is_tagged(const TagTable& tags, int i);
// The flags of the list's entries cleared and the tagged count 0.
void clear_tags(TagTable& tags);

// Every flag, count, tag, view field and buffer back to 0 / empty.
void reset_globals();
