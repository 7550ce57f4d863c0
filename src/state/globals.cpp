#include "state/globals.h"

#include <cstring>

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
FileRecords FileEntries;
TagTable FileTags;
TagTable MemberTags;

const char* entry_line(int i) {
  const char* line = ShellState.archive_active == 1 ? MemberTable.lines[i] : FileTable.lines[i];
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
  for (FileEntry& e : FileEntries.entries) e = FileEntry{};
  FileEntries.folder.clear();
  FileTags = {};
  MemberTags = {};
}
