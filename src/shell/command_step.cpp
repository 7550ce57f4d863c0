#include <cstring>

#include "archiver/archive_ops.h"
#include "archiver/find_members.h"
#include "dos/dos.h"
#include "archiver/run_command.h"
#include "archiver/test_screen.h"
#include "files/file_ops.h"
#include "help/help_screens.h"
#include "listing/archive_reader.h"
#include "listing/directory_screen.h"
#include "listing/entry_info.h"
#include "listing/entry_line.h"
#include "listing/file_table.h"
#include "listing/select_by_name.h"
#include "listing/selection_bar.h"
#include "screen/direct.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "shell/shell.h"
#include "state/paths.h"

namespace {

constexpr int kEnter = 13;
constexpr int kEsc = 27;
constexpr int kPageSteps = 17;
constexpr const char* kPathTooLong = "* PATH TOO LONG *";

using Condition = bool (*)();
using KeyAction = void (*)(TagTable& tags);
using ScanAction = void (*)(int scan_code, TagTable& tags);

struct KeyRow {
  int key;
  Condition when;  // nullptr: always
  KeyAction action;
};

struct ScanRow {
  int scan_code;
  Condition when;
  ScanAction action;
};

// ------------------------------------------------------------ conditions

bool file_list_is_active() { return ShellState.file_list_state == FileListState::Active; }
bool not_in_source_picker() { return !innermost_mode_is(ShellMode::SourcePicker); }
bool something_tagged() { return ShellState.tagged_count > 0; }

int32_t count_tags(const TagTable& tags, int32_t count) {
  int32_t n = 0;
  for (int i = 0; i < count; ++i) n += is_tagged(tags, i);
  return n;
}

bool bar_can_go_up() { return ListView.bar_row > kListFirstRow || ListView.top > 0; }
bool bar_can_go_down() {
  return ListView.bar_row < kListLastRow ||
         (ListView.count > kListRows && ListView.top < ListView.count - kListRows);
}

// ------------------------------------------------------------ key actions

void as_down(TagTable& tags) { extended_key_step(kScanDown, tags); }
void as_up(TagTable& tags) { extended_key_step(kScanUp, tags); }
void as_home(TagTable& tags) { extended_key_step(kScanHome, tags); }
void as_end(TagTable& tags) { extended_key_step(kScanEnd, tags); }

void add_to_open_archive(char letter) {
  ShellState.operation = Operation::AddInArchive;
  archive_picked_files(letter, command_step);
  ShellState.operation = Operation::None;
}
void add_listed_files(TagTable& tags, char letter) {
  ShellState.operation = Operation::AddFromList;
  archive_listed_files(tags, letter);
  ShellState.operation = Operation::None;
}
void picked_add(TagTable&) { add_to_open_archive('A'); }
void picked_freshen(TagTable&) { add_to_open_archive('F'); }
void picked_move(TagTable&) { add_to_open_archive('M'); }
void picked_update(TagTable&) { add_to_open_archive('U'); }
void listed_add(TagTable& tags) { add_listed_files(tags, 'A'); }
void listed_freshen(TagTable& tags) { add_listed_files(tags, 'F'); }
void listed_move(TagTable& tags) { add_listed_files(tags, 'M'); }
void listed_update(TagTable& tags) { add_listed_files(tags, 'U'); }

void change_dir(TagTable&) { change_directory(); }
void delete_entries(TagTable& tags) { delete_files(tags); }

void extract_all(TagTable& tags) {
  ShellState.operation = Operation::ExtractAll;
  extract_all_command(tags);
  ShellState.operation = Operation::None;
}
void extract_selected(TagTable& tags) {
  // Stays 11 until the next archive command sets it again.
  ShellState.operation = Operation::ExtractSelected;
  extract_selected_command(tags);
}

void help(TagTable&) {
  if (innermost_mode_is(ShellMode::SourcePicker))
    help_source_picker();
  else if (innermost_mode_is(ShellMode::Archive))
    help_archive();
  else if (only_file_list_runs())
    help_file_list();
}

void untag(TagTable& tags) { untag_all(tags); }
void print(TagTable& tags) { print_members(tags); }
void select_name(TagTable& tags) { select_by_name(tags); }
void tag(TagTable& tags) { toggle_tag(tags); }
void view(TagTable&) { view_member(); }
void entry_info(int, TagTable&) { show_entry_info(); }

void open_highlighted_file(TagTable& tags);
void find_across_archives(int, TagTable& tags);
void enter_elsewhere(TagTable& tags);
void leave(TagTable& tags);

const KeyRow kKeyTable[] = {
    {' ', nullptr, as_down},
    {'I', nullptr, as_up},
    {'R', nullptr, as_home},
    {'B', nullptr, as_end},
    {kEnter, file_list_is_active, open_highlighted_file},
    {kEnter, nullptr, enter_elsewhere},
    {kEsc, nullptr, leave},
    {'A', archive_is_active, picked_add},
    {'F', archive_is_active, picked_freshen},
    {'M', archive_is_active, picked_move},
    {'U', archive_is_active, picked_update},
    {'A', only_file_list_runs, listed_add},
    {'F', only_file_list_runs, listed_freshen},
    {'M', only_file_list_runs, listed_move},
    {'U', only_file_list_runs, listed_update},
    {'C', only_file_list_runs, change_dir},
    {'D', not_in_source_picker, delete_entries},
    {'E', archive_is_active, extract_all},
    {'H', nullptr, help},
    {'N', something_tagged, untag},
    {'P', archive_is_active, print},
    {'S', nullptr, select_name},
    {'T', nullptr, tag},
    {'V', archive_is_active, view},
    {'X', archive_is_active, extract_selected},
};

// ------------------------------------------------------------ scan actions

void up(int, TagTable& tags) { bar_up(tags); }
void down(int, TagTable& tags) { bar_down(tags); }
void page_up(int, TagTable& tags) {
  for (int i = 0; i < kPageSteps; ++i)
    if (bar_can_go_up()) scroll_back(tags);
}
// scroll_forward stops by itself at the end of the list.
void page_down(int, TagTable& tags) {
  for (int i = 0; i < kPageSteps; ++i) scroll_forward(tags);
}
void home(int, TagTable& tags) { go_top(tags); }
void end(int, TagTable& tags) { go_bottom(tags); }
void exit_program(int, TagTable&) { quit_shell(); }
void delete_by_alt(int, TagTable& tags) { delete_files(tags); }
void copy_or_move(int scan_code, TagTable& tags) { copy_move_files(scan_code, tags); }
void test_archives(int, TagTable& tags) { test_listed_archives(tags); }

const ScanRow kScanTable[] = {
    {kScanUp, bar_can_go_up, up},
    {kScanDown, bar_can_go_down, down},
    {kScanPgUp, nullptr, page_up},
    {kScanPgDn, nullptr, page_down},
    {kScanHome, bar_can_go_up, home},
    {kScanEnd, nullptr, end},
    {kScanF8, nullptr, end},
    {kScanAltX, nullptr, exit_program},
    {kScanAltD, not_in_source_picker, delete_by_alt},
    {kScanAltC, only_file_list_runs, copy_or_move},
    {kScanAltM, only_file_list_runs, copy_or_move},
    {kScanAltF, only_file_list_runs, find_across_archives},
    {kScanAltI, nullptr, entry_info},
    {kScanAltT, only_file_list_runs, test_archives},
};

// What an empty list still does: change the folder, help, and the ways out.
bool works_on_empty_list(int key) { return key == 'C' || key == 'H' || key == kEsc; }
bool works_on_empty_list_scan(int scan_code) { return scan_code == kScanAltX; }

// The first row of the key whose condition holds runs; none: nothing.
void dispatch_key(int key, TagTable& tags) {
  if (ListView.count == 0 && !works_on_empty_list(key)) return;
  for (const KeyRow& row : kKeyTable) {
    if (row.key != key || (row.when && !row.when())) continue;
    row.action(tags);
    return;
  }
}

// ------------------------------------------------------------ Enter, Esc

// A file that holds no archive is a message on the file list, which stays
// as it was.
void open_archive_in_place() {
  ArchiveFailure failure;
  if (!list_archive_directory(&failure)) {
    show_file_error(failure.message, SourceSpec.c_str(), failure.reason.c_str());
    return;
  }
  screen_clear(DrawAttr);
  ShellState.file_list_state = FileListState::Inactive;
  run_listed_archive();
  ShellState.file_list_state = FileListState::Active;
}

// LIST runs on the plain screen: no saved screen, no mode sequence.
void list_file() {
  FixedText<80> line;
  if (!line.format("LIST %s", SourceSpec.c_str())) {
    show_list_error(kPathTooLong);
    return;
  }
  run_command(line.c_str());
  screen_clear(DrawAttr);
}

void open_highlighted_file(TagTable&) {
  const ListViewFields view = ListView;
  const PathText search_spec = SourceSpec;

  ShellState.enter_context = EnterContext::ArchiveFromEnter;
  const char* line = entry_line(ListView.selected);
  const char* blank = line ? std::strchr(line, ' ') : nullptr;
  NameBuffer.clear();
  if (line && !NameBuffer.assign(line)) NameBuffer.clear();  // a list line always fits
  if (blank) NameBuffer.cut(static_cast<size_t>(blank - line));
  cut_to_drive_if_wild(&ListDir);

  // The listed file by the name it has now; gone, it is skipped and the
  // list is read again.
  PathText now;
  if (!join_path(&SourceSpec, ListDir.c_str(), NameBuffer.c_str())) {
    show_list_error(kPathTooLong);
  } else if (listed_file_now(ListView.selected, &now)) {
    SourceSpec = now;
    if (SourceSpec.ends_with(".ARC") || file_holds_archive(SourceSpec.c_str()))
      open_archive_in_place();
    else
      list_file();
  }

  ListView = view;
  // The count is taken from the tags: the source picker, used during the
  // visit, cleared them, and the count of before would show " T " over a
  // list with nothing tagged and send D, A and Alt-C to tags that are gone.
  ShellState.tagged_count = count_tags(FileTags, ListView.count);
  SourceSpec = search_spec;
  // Start-up's loop reads the folder again and starts a fresh loop.
  leave_mode();
}

// A match of Alt-F opened as Enter opens the highlighted archive, with the
// bar on the member; the file list's view is put back after.
void open_found_member(const char* archive, int32_t member) {
  const ListViewFields view = ListView;
  const PathText search_spec = SourceSpec;
  const EnterContext context = ShellState.enter_context;
  ShellState.enter_context = EnterContext::ArchiveFromEnter;
  ArchiveFailure failure;
  if (SourceSpec.assign(archive)) {
    if (list_archive_directory(&failure)) {
      screen_clear(DrawAttr);
      ShellState.file_list_state = FileListState::Inactive;
      run_listed_archive(member);
      ShellState.file_list_state = FileListState::Active;
    } else {
      show_file_error(failure.message, SourceSpec.c_str(), failure.reason.c_str());
    }
  }
  ListView = view;
  SourceSpec = search_spec;
  ShellState.enter_context = context;
  ShellState.tagged_count = count_tags(FileTags, ListView.count);
}

// After a visit to an archive the folder is read again, as after Enter.
void find_across_archives(int, TagTable& tags) {
  if (find_members(tags, {open_found_member, quit_shell})) leave_mode();
}

void enter_elsewhere(TagTable& tags) {
  if (innermost_mode_is(ShellMode::SourcePicker)) leave_mode();
  if (ShellState.enter_context == EnterContext::SourcePicker) {
    ShellState.file_list_state = FileListState::Confirmed;
    return;
  }
  dispatch_key('V', tags);
}

void leave(TagTable&) {
  screen_clear(DrawAttr);
  // The outermost level ends the program; an inner one goes back out.
  if (ShellState.modes.depth == 1) quit_shell();
  leave_mode();
}

}  // namespace

void command_step(TagTable& tags) {
  DrawAttr = 3;
  int key = read_command_key();
  // What was listed before the key may have changed while we waited.
  dos_forget_folders();
  if (key == 0) {
    extended_key_step(read_key(), tags);
    return;
  }
  key = dos_upper(key);
  dispatch_key(key, tags);
}

void extended_key_step(int scan_code, TagTable& tags) {
  if (ListView.count == 0 && !works_on_empty_list_scan(scan_code)) return;
  for (const ScanRow& row : kScanTable) {
    if (row.scan_code != scan_code || (row.when && !row.when())) continue;
    row.action(scan_code, tags);
    return;
  }
}
