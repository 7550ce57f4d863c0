// The program's shared state: the shell flags, the list view, the path and
// name buffers, the entry tables and their tags, the drawing attribute and
// the main window.
#pragma once

#include <cstdint>

#include "screen/window.h"
#include "state/fixed_text.h"

constexpr int kMaxEntries = 300;
constexpr int kFileLineWidth = 44;
constexpr int kMemberLineWidth = 64;
constexpr int kListFirstRow = 5;
constexpr int kListLastRow = 22;
constexpr int kListRows = 18;

struct ShellStateFields {
  int16_t initial_mode;      // 1 file list, 2 archive named, 0 nothing matched
  int16_t tagged_count;      // tagged entries of the active list
  int16_t enter_context;     // 0 outer file list, 1 archive from Enter, 2 picker
  int16_t file_list_state;   // 0 inactive, 1 active, 2 picker, 3 picker confirmed
  int16_t archive_active;    // 1 while the member list is the active list
  int16_t operation;         // 0, 1 (E), 3 (add in archive), 7 (add from list), 11 (X)
  int16_t refresh_list_dir;  // 1: the next resolve_source_spec also sets ListDir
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
