// The program's shared state: the shell flags, the list view, the path and
// name buffers, the entry tables and their tags, the drawing attribute and
// the main window.
#pragma once

#include <cstdint>
#include <string>

#include "screen/window.h"
#include "state/fixed_text.h"

constexpr int kMaxEntries = 300;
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

// Where Enter was pressed, for the one case it matters: the picker.
enum class EnterContext : int16_t {
  OuterFileList = 0,
  ArchiveFromEnter = 1,  // an archive opened with Enter in the file list
  SourcePicker = 2,      // the file list lent to archive mode as its source
};

enum class FileListState : int16_t {
  Inactive = 0,
  Active = 1,
  Picking = 2,    // active as the source picker of archive mode
  Confirmed = 3,  // the picker was left with Enter: add what it shows
};

// The archive command in progress; the extraction asks which one ran it.
enum class Operation : int16_t {
  None = 0,
  ExtractAll = 1,        // E
  AddInArchive = 3,      // A F M U with an archive open
  AddFromList = 7,       // A F M U in the file list
  ExtractSelected = 11,  // X: the highlighted or the tagged members
};

struct ShellStateFields {
  InitialMode initial_mode;
  int16_t tagged_count;      // tagged entries of the active list
  EnterContext enter_context;
  FileListState file_list_state;
  int16_t archive_active;    // 1 while the member list is the active list
  Operation operation;
  int16_t archive_loop;
  int16_t file_loop;
  int16_t source_loop;
};
extern ShellStateFields ShellState;

struct ListViewFields {
  int16_t count;
  int16_t selected;
  int16_t bar_row;
  int16_t top;
  int16_t text_col;
  int16_t line_width;
};
extern ListViewFields ListView;

using PathText = FixedText<80>;
extern PathText SourceSpec;
extern PathText ListDir;
extern PathText StartDir;
extern PathText NameBuffer;
extern FixedText<13> SelectedName;
extern WindowHandle StartScreen;
extern WindowHandle MainWindow;
extern int16_t DrawAttr;

// 300 fixed slots of formatted lines and the pointer array that is the list.
template <int Width>
struct EntryTable {
  char slots[kMaxEntries][Width];
  char* lines[kMaxEntries];
};
extern EntryTable<kFileLineWidth> FileTable;
extern EntryTable<kMemberLineWidth> MemberTable;

// What the scan recorded of one listed file beside its line: the host file
// that the line shows. Its DOS name is only how that file looks in this
// folder now; every operation on the entry acts on the host file.
struct FileEntry {
  char name[13] = {};  // DOS name as listed
  std::string host;    // host name in the listed folder
  uint64_t dev = 0;    // identity: a link is the link itself
  uint64_t ino = 0;
  uint64_t size = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  uint8_t attrib = 0;
};
// The records of FileTable, by slot as its lines are, and the host folder
// that they were read from.
struct FileRecords {
  FileEntry entries[kMaxEntries];
  std::string folder;
};
extern FileRecords FileEntries;
// The record of file list entry i (pointer order).
const FileEntry& file_entry(int i);

struct TagTable {
  int16_t flags[kMaxEntries];
};
extern TagTable FileTags;
extern TagTable MemberTags;

// The line of entry i of the active list: MemberTable while an archive is
// the active list, else FileTable. Never null for 0 <= i < ListView.count.
const char* entry_line(int i);

// Every flag, count, tag, view field and buffer back to 0 / empty.
void reset_globals();
