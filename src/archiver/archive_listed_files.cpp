/*
 * Runs PKARC from the file list: asks for a destination archive, turns the answer into a full path
 * and puts the highlighted file or the tagged ones into it. The checks that can refuse the answer
 * come before ListDir is changed or a command is run, so a cancelled or refused prompt leaves the
 * list as it was. ShellState.tagged_count chooses between one file and batches, and also the
 * wording of the title.
 */
#include <cstring>

#include "archiver/archive_ops.h"
#include "archiver/archive_steps.h"
#include "dos/names.h"
#include "screen/line_input.h"
#include "archiver/run_command.h"
#include "listing/directory_screen.h"
#include "listing/file_table.h"
#include "screen/direct.h"
#include "state/paths.h"

namespace {

// A and M put a file "to an Archive"; F and U freshen "an Archive with" it.
FixedText<64> listed_files_title(char letter, const char* name) {
  const char* verb = letter == 'A' ? "Add" : letter == 'F' ? "Freshen" : letter == 'M' ? "Move" : "Update";
  bool to_archive = letter == 'A' || letter == 'M';
  FixedText<64> title;  // a title that did not fit is left out
  if (to_archive && ShellState.tagged_count == 0)
    (void)title.format(" %s %s %s ", verb, name, "to an Archive");
  else if (to_archive)
    (void)title.format(" %s %s ", verb, "the TAGGED files to an Archive");
  else
    (void)title.format(" %s %s %s ", verb, "an Archive with",
                 ShellState.tagged_count == 0 ? name : "the TAGGED files");
  return title;
}

LineInput ask_destination_archive(const char* title) {
  return ask_in_prompt_window(title, "Enter the [d:\\path\\]filename.ARC", "of the Destination Archive.", 39);
}

}  // namespace

void archive_listed_files(TagTable& tags, char letter) {
  FixedText<13> name = highlighted_name();
  FixedText<16> prefix;
  if (!prefix.format("PKARC -oct %c", letter)) return;

  const LineInput answer = ask_destination_archive(listed_files_title(letter, name.c_str()).c_str());
  // LineInput::escaped is not read here, so Esc has to arrive as an empty text, the same as Enter
  // on an empty field.
  if (answer.text[0] == '\0') return;

  PathText typed;
  if (!typed.assign(answer.text)) {
    refuse_path();
    return;
  }
  upper_case_dos(&typed);
  SourcePath found;
  if (!analyse_source_path(typed.c_str(), &found)) {
    refuse_path();
    return;
  }
  const PathText& archive = found.path;
  if (refuse_read_only_archive(archive.c_str())) return;

  // A copy is cut first, so that a refusal below still finds ListDir untouched; C:\* gives C: as
  // the source directory.
  PathText source_dir = ListDir;
  cut_to_drive_if_wild(&source_dir);
  PathText file_path;
  if (ShellState.tagged_count == 0 && !join_path(&file_path, source_dir.c_str(), name.c_str())) {
    refuse_path();
    return;
  }
  ListDir = source_dir;

  CommandText command;
  if (ShellState.tagged_count == 0) {
    // The listed file by the name it has now; gone, nothing runs and the
    // list is read again.
    if (listed_file_now(ListView.selected, &file_path) &&
        command.format("%s %s %s", prefix.c_str(), archive.c_str(), file_path.c_str())) {
      reset_text_mode();
      run_command(command.c_str());
    }
  } else {
    reset_text_mode();
    if (command.format("%s %s", prefix.c_str(), archive.c_str()))
      run_tagged_path_batches(tags, command.c_str(), ListDir.c_str());
  }

  // Reached also when the listed file was gone: the tags go and the list is read afresh.
  clear_tags(tags);
  screen_clear(3);
  relist_from_top(tags);
}
