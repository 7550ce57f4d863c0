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
TagTable FileTags;
TagTable MemberTags;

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
  FileTags = {};
  MemberTags = {};
}
