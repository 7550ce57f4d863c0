#include "state/globals.h"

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
std::vector<FileEntry> FileTable;
std::vector<MemberEntry> MemberTable;
FileRecords FileEntries;
TagTable FileTags;
TagTable MemberTags;

const FileEntry& file_entry(int i) {
  static const FileEntry kNone;
  if (i < 0 || static_cast<size_t>(i) >= FileTable.size()) return kNone;
  return FileTable[static_cast<size_t>(i)];
}

const char* file_entry_host(int i) {
  if (i < 0 || static_cast<size_t>(i) >= FileTable.size()) return "";
  return FileEntries.host_names.c_str() + FileTable[static_cast<size_t>(i)].host;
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
  FileTable.clear();
  MemberTable.clear();
  FileEntries.folder.clear();
  FileEntries.host_names.clear();
  FileTags = {};
  MemberTags = {};
}
