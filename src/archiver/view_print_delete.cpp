/*
 * Runs external commands that show, print or delete members of the active archive. Each action
 * returns at once when no archive is active, and works on the highlighted entry or, for printing
 * and deleting, on the tagged ones when there are any. Viewing and printing run between
 * begin_saving_run and end_saving_run, which must stay paired.
 */
#include "archiver/archive_ops.h"
#include "archiver/archive_steps.h"
#include "archiver/run_command.h"
#include "archiver/work_folder.h"
#include "listing/archive_reader.h"
#include "listing/archive_screen.h"
#include "state/paths.h"

void view_member() {
  if (!archive_is_active()) return;
  FixedText<13> member = highlighted_name();
  if (refuse_member(member.c_str())) return;
  PathText temp = SourceSpec;
  cut_at_last_backslash(&temp);
  if (!make_temp_dir(&temp)) return;

  CommandText command;
  // A command that does not fit is remembered instead of returned on, because the folder already
  // exists and the cleanup below has to run either way.
  bool fits = command.format("PKXARC -R %s %s %s", SourceSpec.c_str(), temp.c_str(), entry_word(ListView.selected).c_str());
  WindowHandle saved = begin_saving_run();
  bool extracted_well = fits && run_command_ok(command.c_str());
  // The extractor names the file as the host lets it (a stored name that
  // is no DOS name gets an alias), so it is found, not rebuilt. What a
  // failed or interrupted extraction left is not shown.
  PathText extracted;
  if (extracted_well && only_file_in(temp.c_str(), &extracted) && command.format("LIST %s", extracted.c_str()))
    run_command(command.c_str());
  empty_temp_dir(temp.c_str());
  remove_temp_dir(temp.c_str());
  end_saving_run(saved);
}

void print_members(TagTable& tags) {
  if (!archive_is_active()) return;
  FixedText<13> member = highlighted_name();
  bool tagged = ShellState.tagged_count != 0;
  if (!tagged && refuse_member(member.c_str())) return;
  // Refused members are untagged in a copy, so the caller's tags outlast the run.
  TagTable allowed = tags;
  if (tagged) untag_refused_members(&allowed);
  CommandText prefix;
  if (!prefix.format("PKXARC -P %s ", SourceSpec.c_str())) return;
  WindowHandle saved = begin_saving_run();
  if (!tagged) {
    CommandText command;
    if (command.format("%s%s", prefix.c_str(), entry_word(ListView.selected).c_str())) run_command(command.c_str());
  } else {
    run_tagged_name_batches(allowed, prefix.c_str());
  }
  end_saving_run(saved);
}

void delete_members(TagTable& tags) {
  if (!archive_is_active()) return;
  if (refuse_read_only_archive(SourceSpec.c_str())) return;
  CommandText prefix;
  if (!prefix.format("PKARC -D %s", SourceSpec.c_str())) return;
  reset_text_mode();
  if (ShellState.tagged_count == 0) {
    CommandText command;
    if (command.format("%s %s", prefix.c_str(), entry_word(ListView.selected).c_str())) run_command(command.c_str());
  } else {
    run_tagged_name_batches(tags, prefix.c_str());
  }
  // The entries are read again before drawing, since the screen would otherwise still list members
  // just deleted.
  reread_archive_directory();
  draw_archive_screen(tags);
}
