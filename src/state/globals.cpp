#include "state/globals.h"

#include <cstring>
#include <iterator>

ShellStateFields ShellState;
ListViewFields ListView;
PathText SourceSpec;
PathText ListDir;
PathText StartDir;
PathText NameBuffer;
FixedText<13> SelectedName;
WindowHandle StartScreen;
WindowHandle MainWindow;
int16_t DrawAttr;
EntryTable<kFileLineWidth> FileTable;
EntryTable<kMemberLineWidth> MemberTable;
MemberPlace MemberPlaces[kMaxEntries];
FileRecords FileEntries;
TagTable FileTags;
TagTable MemberTags;

const char* entry_line(int i) {
  const char* line = archive_is_active() ? MemberTable.lines[i] : FileTable.lines[i];
  return line ? line : "";
}

const FileEntry& file_entry(int i) {
  static const FileEntry kNone;
  if (i < 0 || i >= kMaxEntries || FileTable.lines[i] == nullptr) return kNone;
  return FileEntries.entries[(FileTable.lines[i] - FileTable.slots[0]) / kFileLineWidth];
}

void reset_globals() {
  ShellState = {};
  ListView = {};
  SourceSpec.clear();
  ListDir.clear();
  StartDir.clear();
  NameBuffer.clear();
  SelectedName.clear();
  StartScreen = 0;
  MainWindow = 0;
  DrawAttr = 0;
  std::memset(&FileTable, 0, sizeof FileTable);
  std::memset(&MemberTable, 0, sizeof MemberTable);
  std::memset(MemberPlaces, 0, sizeof MemberPlaces);
  for (FileEntry& e : FileEntries.entries) e = FileEntry{};
  FileEntries.folder.clear();
  FileTags = {};
  MemberTags = {};
}

bool is_tagged(const TagTable& tags, int i) { return i >= 0 && i < kMaxEntries && tags.flags[i] == 1; }

void clear_tags(TagTable& tags) {
  for (int i = 0; i < ListView.count && i < kMaxEntries; ++i) tags.flags[i] = 0;
  ShellState.tagged_count = 0;
}

void enter_mode(ShellMode mode) {
  ModeStack& m = ShellState.modes;
  if (m.depth < static_cast<int16_t>(std::size(m.levels))) m.levels[m.depth++] = mode;
}

void leave_mode() {
  if (ShellState.modes.depth > 0) --ShellState.modes.depth;
}

bool innermost_mode_is(ShellMode mode) {
  const ModeStack& m = ShellState.modes;
  return m.depth > 0 && m.levels[m.depth - 1] == mode;
}

bool archive_is_active() { return innermost_mode_is(ShellMode::Archive); }

bool only_file_list_runs() {
  return ShellState.modes.depth == 1 && ShellState.modes.levels[0] == ShellMode::FileList;
}
