/*
 * Adds files to the archive on the screen, chosen in a second file list. archive_picked_files asks
 * for a source and saves the archive list's place, then open_picker loads the source into the same
 * globals. run_picker calls the step callback until it confirms or leaves, and add_picked_files
 * runs PKARC while those globals still describe the picker; only then is the saved place put back.
 * Once the picker has opened, the archive is read and drawn again, whether or not a command ran.
 */
#include <cstring>

#include "archiver/archive_ops.h"
#include "archiver/archive_steps.h"
#include "screen/line_input.h"
#include "archiver/run_command.h"
#include "listing/archive_reader.h"
#include "listing/archive_screen.h"
#include "listing/directory_screen.h"
#include "listing/file_table.h"
#include "screen/direct.h"
#include "state/paths.h"

namespace {

// What the picker borrows from the archive list and gives back.
struct SavedArchiveView {
  PathText source_spec;
  PathText list_dir;
  ListViewFields view;
  // One counter serves both tag tables, so the member count has to be saved while the picker
  // counts file tags.
  int32_t tagged_count;
};

SavedArchiveView save_archive_view() { return {SourceSpec, ListDir, ListView, ShellState.tagged_count}; }

void put_back_archive_view(const SavedArchiveView& s) {
  SourceSpec = s.source_spec;
  ListDir = s.list_dir;
  ListView = s.view;
  ShellState.tagged_count = s.tagged_count;
}

FixedText<48> source_prompt_title(char letter, const char* archive_name) {
  FixedText<48> title;  // a title that did not fit is left out
  switch (letter) {
    case 'A': (void)title.format(" ADD FILES TO ARCHIVE %s ", archive_name); break;
    case 'F': (void)title.format(" FRESHEN THE FILES IN ARCHIVE %s ", archive_name); break;
    case 'M': (void)title.format(" MOVE FILES INTO ARCHIVE %s ", archive_name); break;
    default: (void)title.format(" UPDATE THE FILES IN ARCHIVE %s ", archive_name); break;
  }
  return title;
}

// Shows the default in the field before input starts, but only as drawn text: plain Enter gives an
// empty answer, which open_picker replaces by the default.
LineInput ask_source(const char* title, const char* default_source) {
  WindowHandle w = open_window(2, 16, 47, 10, 10, 9);
  wn_putsa(w, 0, (47 - static_cast<int>(std::strlen(title))) / 2, title, 78);
  wn_color(w, 11, 9);
  wn_puts(w, 2, 4, "SELECT A SOURCE DRIVE\\PATH.");
  wn_puts(w, 4, 4, "Press <cr> to accept the default shown,");
  wn_puts(w, 5, 4, "or enter a new d:\\path\\*.*");
  const char* cancel = "Press ESC to cancel this process.";
  wn_puts(w, 9, (47 - static_cast<int>(std::strlen(cancel))) / 2, cancel);
  draw_input_box(w, 6, 2);
  wn_color(w, 14, 9);
  wn_puts(w, 7, 4, default_source);
  const LineInput answer = line_input(w, 39, 7, 4);
  wn_close(w);
  return answer;
}

struct StatusLines {
  FixedText<80> highlighted;
  FixedText<80> tagged;
};

// The tagged line is as long as the highlighted one, so each overwrites
// the other whole. A line that did not fit is left out.
StatusLines picker_status_lines(char letter, const char* archive_name) {
  const char* press = "Press <CR> to";
  // "the highlighted file" has 20 characters and "the tagged files" 16, hence the four blanks that
  // end each tagged line.
  StatusLines s;
  if (letter == 'A' || letter == 'M') {
    const char* verb = letter == 'A' ? "Add" : "Move";
    (void)s.highlighted.format("%s %s %s %s", press, verb, "the highlighted file to archive", archive_name);
    (void)s.tagged.format("%s %s %s %s%s", press, verb, "the tagged files to archive", archive_name, "    ");
  } else {
    const char* verb = letter == 'F' ? "Freshen archive" : "Update archive";
    (void)s.highlighted.format("%s %s %s %s", press, verb, archive_name, "with the highlighted file.");
    (void)s.tagged.format("%s %s %s %s", press, verb, archive_name, "with the tagged files.    ");
  }
  return s;
}

// Shows the source as a file list; false when its path does not fit.
bool open_picker(const char* typed, const char* default_source) {
  const char* answer = typed[0] == '\0' ? default_source : typed;
  // Fails before the mode is entered, so a refused path needs no leave_mode.
  if (!resolve_source_spec(answer)) return false;
  screen_clear(3);
  scan_directory();
  ListView.selected = 0;
  ListView.bar_row = 5;
  ListView.top = 0;
  enter_mode(ShellMode::SourcePicker);
  // FileTags may still hold tags of the file list outside; kept here, they would mark unrelated
  // files.
  FileTags = {};
  ShellState.tagged_count = 0;
  draw_directory_screen(FileTags);
  return true;
}

// The picker's loop, entered by open_picker; true when Enter chose the
// files it shows, false when Esc left it.
bool run_picker(const StatusLines& status, CommandStep step) {
  ListView.selected = 0;
  StepResult result = StepResult::Stay;
  // The status line is drawn again before each step, since a step can tag the first file or untag
  // the last.
  while (result == StepResult::Stay) {
    if (ShellState.tagged_count == 0)
      wn_putsa(MainWindow, 0, 0, status.highlighted.c_str(), 11);
    else
      wn_putsa(MainWindow, 0, 0, status.tagged.c_str(), 12);
    result = step(FileTags);
  }
  // Pairs with enter_mode in open_picker, for Enter and Esc alike.
  leave_mode();
  return result == StepResult::Confirm;
}

void add_picked_files(const char* prefix, const char* archive) {
  PathText source_dir = ListDir;
  cut_to_drive_if_wild(&source_dir);
  CommandText command;
  if (ShellState.tagged_count == 0) {
    FixedText<13> name = file_entry_name(ListView.selected);
    PathText file_path;
    if (!join_path(&file_path, source_dir.c_str(), name.c_str())) {
      reset_text_mode();
      refuse_path();
      return;
    }
    // The picked file by the name it has now; gone, nothing runs.
    if (!listed_file_now(ListView.selected, &file_path)) return;
    reset_text_mode();
    if (command.format("%s %s %s", prefix, archive, file_path.c_str())) run_command(command.c_str());
  } else {
    reset_text_mode();
    if (command.format("%s %s", prefix, archive)) run_tagged_path_batches(FileTags, command.c_str(), source_dir.c_str());
  }
}

}  // namespace

void archive_picked_files(char letter, CommandStep step) {
  if (refuse_read_only_archive(SourceSpec.c_str())) return;
  // A copy, because SourceSpec is about to name the picker's source; archive_name points into it,
  // so it must live to the end.
  PathText archive = SourceSpec;
  const char* archive_name = path_file_name(archive.c_str());
  PathText default_source;
  if (!join_path(&default_source, StartDir.c_str(), "*.*")) {
    refuse_path();
    return;
  }

  const LineInput source = ask_source(source_prompt_title(letter, archive_name).c_str(), default_source.c_str());
  SavedArchiveView saved = save_archive_view();
  // An empty text is a valid answer here, the default, so Esc is told by its own flag.
  bool answered = !source.escaped;
  if (answered && !open_picker(source.text, default_source.c_str())) {
    refuse_path();
    answered = false;
  }
  if (answered) {
    FixedText<16> prefix;
    // Upper to lower case in ASCII: 'F' (70) + 32 = 'f' (102). The letter must come in as a
    // capital.
    bool fits = prefix.format("PKARC -oct %c", letter + 32);
    const bool confirmed = run_picker(picker_status_lines(letter, archive_name), step);
    if (fits && confirmed) add_picked_files(prefix.c_str(), archive.c_str());
  }

  // Must come before the view is put back: clearing goes by ListView.count, which is still the
  // picker's once it has opened, and the saved tag count has to be written last.
  clear_tags(FileTags);
  put_back_archive_view(saved);
  if (answered) {
    reread_archive_directory();
    draw_archive_screen(MemberTags);
  }
}
