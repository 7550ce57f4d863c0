#include <cstring>

#include "archiver/archive_ops.h"
#include "archiver/find_members.h"
#include "dos/find.h"
#include "dos/names.h"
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
// An action says what the loop does next, as the step that ran it does.
using KeyAction = StepResult (*)(TagTable& tags);
using ScanAction = StepResult (*)(int scan_code, TagTable& tags);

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

bool file_list_is_active() { return innermost_mode_is(ShellMode::FileList); }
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

constexpr StepResult kStay = StepResult::Stay;

StepResult as_down(TagTable& tags) { return extended_key_step(kScanDown, tags); }
StepResult as_up(TagTable& tags) { return extended_key_step(kScanUp, tags); }
StepResult as_home(TagTable& tags) { return extended_key_step(kScanHome, tags); }
StepResult as_end(TagTable& tags) { return extended_key_step(kScanEnd, tags); }

// The source picker runs this loop's own step.
StepResult add_to_open_archive(char letter) {
  archive_picked_files(letter, command_step);
  return kStay;
}
StepResult add_listed_files(TagTable& tags, char letter) {
  archive_listed_files(tags, letter);
  return kStay;
}
StepResult picked_add(TagTable&) { return add_to_open_archive('A'); }
StepResult picked_freshen(TagTable&) { return add_to_open_archive('F'); }
StepResult picked_move(TagTable&) { return add_to_open_archive('M'); }
StepResult picked_update(TagTable&) { return add_to_open_archive('U'); }
StepResult listed_add(TagTable& tags) { return add_listed_files(tags, 'A'); }
StepResult listed_freshen(TagTable& tags) { return add_listed_files(tags, 'F'); }
StepResult listed_move(TagTable& tags) { return add_listed_files(tags, 'M'); }
StepResult listed_update(TagTable& tags) { return add_listed_files(tags, 'U'); }

StepResult change_dir(TagTable&) {
  change_directory();
  return kStay;
}
StepResult delete_entries(TagTable& tags) {
  delete_files(tags);
  return kStay;
}

StepResult extract_all(TagTable& tags) {
  extract_all_command(tags);
  return kStay;
}
StepResult extract_selected(TagTable& tags) {
  extract_selected_command(tags);
  return kStay;
}

StepResult help(TagTable&) {
  if (innermost_mode_is(ShellMode::SourcePicker))
    help_source_picker();
  else if (innermost_mode_is(ShellMode::Archive))
    help_archive();
  else if (only_file_list_runs())
    help_file_list();
  return kStay;
}

StepResult untag(TagTable& tags) {
  untag_all(tags);
  return kStay;
}
StepResult print(TagTable& tags) {
  print_members(tags);
  return kStay;
}
StepResult select_name(TagTable& tags) {
  select_by_name(tags);
  return kStay;
}
StepResult tag(TagTable& tags) {
  toggle_tag(tags);
  return kStay;
}
StepResult view(TagTable&) {
  view_member();
  return kStay;
}
StepResult entry_info(int, TagTable&) {
  show_entry_info();
  return kStay;
}

StepResult open_highlighted_file(TagTable& tags);
StepResult find_across_archives(int, TagTable& tags);
StepResult enter_elsewhere(TagTable& tags);
StepResult leave(TagTable& tags);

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

StepResult up(int, TagTable& tags) {
  bar_up(tags);
  return kStay;
}
StepResult down(int, TagTable& tags) {
  bar_down(tags);
  return kStay;
}
StepResult page_up(int, TagTable& tags) {
  for (int i = 0; i < kPageSteps; ++i)
    if (bar_can_go_up()) scroll_back(tags);
  return kStay;
}
// scroll_forward stops by itself at the end of the list.
StepResult page_down(int, TagTable& tags) {
  for (int i = 0; i < kPageSteps; ++i) scroll_forward(tags);
  return kStay;
}
StepResult home(int, TagTable& tags) {
  go_top(tags);
  return kStay;
}
StepResult end(int, TagTable& tags) {
  go_bottom(tags);
  return kStay;
}
StepResult exit_program(int, TagTable&) { quit_shell(); }
StepResult delete_by_alt(int, TagTable& tags) {
  delete_files(tags);
  return kStay;
}
StepResult copy_or_move(int scan_code, TagTable& tags) {
  copy_move_files(scan_code, tags);
  return kStay;
}
StepResult test_archives(int, TagTable& tags) {
  test_listed_archives(tags);
  return kStay;
}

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
StepResult dispatch_key(int key, TagTable& tags) {
  if (ListView.count == 0 && !works_on_empty_list(key)) return kStay;
  for (const KeyRow& row : kKeyTable) {
    if (row.key != key || (row.when && !row.when())) continue;
    return row.action(tags);
  }
  return kStay;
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
  run_listed_archive();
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

StepResult open_highlighted_file(TagTable&) {
  const ListViewFields view = ListView;
  const PathText list_mask = SourceSpec;

  const char* line = entry_line(ListView.selected);
  const FixedText<13> name = take_entry_name(line ? line : "");
  cut_to_drive_if_wild(&ListDir);

  // The listed file by the name it has now; gone, it is skipped and the
  // list is read again.
  PathText now;
  if (!join_path(&SourceSpec, ListDir.c_str(), name.c_str())) {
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
  SourceSpec = list_mask;
  return StepResult::Relist;
}

// A match of Alt-F opened as Enter opens the highlighted archive, with the
// bar on the member; the file list's view is put back after.
void open_found_member(const char* archive, int32_t member) {
  const ListViewFields view = ListView;
  const PathText list_mask = SourceSpec;
  ArchiveFailure failure;
  if (SourceSpec.assign(archive)) {
    if (list_archive_directory(&failure)) {
      screen_clear(DrawAttr);
      run_listed_archive(member);
    } else {
      show_file_error(failure.message, SourceSpec.c_str(), failure.reason.c_str());
    }
  }
  ListView = view;
  SourceSpec = list_mask;
  ShellState.tagged_count = count_tags(FileTags, ListView.count);
}

// After a visit to an archive the folder is read again, as after Enter.
StepResult find_across_archives(int, TagTable& tags) {
  return find_members(tags, {open_found_member, quit_shell}) ? StepResult::Relist : kStay;
}

// In the source picker Enter chooses what it shows; in an archive it views.
StepResult enter_elsewhere(TagTable& tags) {
  if (innermost_mode_is(ShellMode::SourcePicker)) return StepResult::Confirm;
  return dispatch_key('V', tags);
}

StepResult leave(TagTable&) {
  screen_clear(DrawAttr);
  // The outermost level ends the program; an inner one goes back out.
  if (ShellState.modes.depth == 1) quit_shell();
  return StepResult::Leave;
}

}  // namespace

StepResult command_step(TagTable& tags) {
  DrawAttr = 3;
  int key = read_command_key();
  // What was listed before the key may have changed while we waited.
  dos_forget_folders();
  if (key == 0) return extended_key_step(read_key(), tags);
  key = dos_upper(key);
  return dispatch_key(key, tags);
}

StepResult extended_key_step(int scan_code, TagTable& tags) {
  if (ListView.count == 0 && !works_on_empty_list_scan(scan_code)) return kStay;
  for (const ScanRow& row : kScanTable) {
    if (row.scan_code != scan_code || (row.when && !row.when())) continue;
    return row.action(scan_code, tags);
  }
  return kStay;
}
