/*
 * Defines the shared state and the functions that keep its indexes in range. Lookups check the
 * index against FileTable and give an empty result outside it; names and devices come from
 * FileEntries, so both must describe the same scan. The mode functions keep the stack depth
 * between 0 and 3.
 */
#include "state/globals.h"

#include <iterator>

ShellStateFields ShellState;
ListViewFields ListView;
PathText SourceSpec;
PathText ListDir;
PathText StartDir;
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
  if (i < 0 || static_cast<size_t>(i) >= FileTable.size() || !FileEntries.host_names) return "";
  return FileEntries.host_names->c_str() + FileTable[static_cast<size_t>(i)].host;
}

// The map is keyed by the entry's host name offset, not its list index, so reordering the list
// does not disturb it.
uint64_t file_entry_dev(int i) {
  if (i < 0 || static_cast<size_t>(i) >= FileTable.size()) return 0;
  const FileEntry& e = FileTable[static_cast<size_t>(i)];
  if (!e.other_dev) return FileEntries.dev;
  auto it = FileEntries.other_devs.find(e.host);
  return it != FileEntries.other_devs.end() ? it->second : 0;
}

void reset_globals() {
  ShellState = {};
  ListView = {};
  SourceSpec.clear();
  ListDir.clear();
  StartDir.clear();
  StartScreen = 0;
  MainWindow = 0;
  DrawAttr = 0;
  FileTable.clear();
  MemberTable.clear();
  FileEntries.folder.clear();
  FileEntries.host_names.reset();
  FileEntries.dev = 0;
  FileEntries.other_devs.clear();
  FileTags = {};
  MemberTags = {};
}

// Call only with i past the end, as a smaller i would shrink the table. With 2 flags held, grow(5)
// makes 6.
void TagFlags::grow(int i) { flags_.resize(static_cast<size_t>(i) + 1, 0); }

// Zeroed on each call, so an earlier write is not read back.
int8_t& TagFlags::nowhere() {
  static int8_t sink;
  sink = 0;
  return sink;
}

bool is_tagged(const TagTable& tags, int i) { return tags.flags[i] == 1; }

// Goes by ListView.count, so call it while that still counts this table's list.
void clear_tags(TagTable& tags) {
  tags.flags.clear_first(ListView.count);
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

// Depth alone is not enough: an archive opened from the command line also runs at depth 1.
bool only_file_list_runs() {
  return ShellState.modes.depth == 1 && ShellState.modes.levels[0] == ShellMode::FileList;
}
