#include "archiver/archive_ops.h"
#include "archiver/archive_steps.h"
#include "archiver/run_command.h"
#include "dos/dos.h"
#include "listing/archive_reader.h"
#include "listing/archive_screen.h"
#include "state/paths.h"

void view_member() {
  if (ShellState.archive_active != 1) return;
  FixedText<13> member = highlighted_name();
  PathText temp = SourceSpec;
  cut_at_last_backslash(&temp);
  // The extracted file must have a DOS path, or it could be neither
  // deleted nor its folder removed afterwards.
  PathText extracted;
  if (!extracted.format("%s\\@\\%s", temp.c_str(), member.c_str())) {
    refuse_path();
    return;
  }
  make_temp_dir(&temp);

  CommandText command;
  command.format("PKXARC -R %s %s %s", SourceSpec.c_str(), temp.c_str(), member.c_str());
  WindowHandle saved = begin_saving_run();
  run_command(command.c_str());
  command.format("LIST %s", extracted.c_str());
  run_command(command.c_str());
  dos_delete(extracted.c_str());
  remove_temp_dir(temp.c_str());
  end_saving_run(saved);
}

void print_members(TagTable& tags) {
  if (ShellState.archive_active != 1) return;
  FixedText<13> member = highlighted_name();
  CommandText prefix;
  prefix.format("PKXARC -P %s ", SourceSpec.c_str());
  WindowHandle saved = begin_saving_run();
  if (ShellState.tagged_count == 0) {
    CommandText command;
    command.format("%s%s", prefix.c_str(), member.c_str());
    run_command(command.c_str());
  } else {
    run_tagged_batches(0, tags, prefix.c_str(), " ");
  }
  end_saving_run(saved);
}

void delete_members(TagTable& tags) {
  if (ShellState.archive_active != 1) return;
  reset_text_mode();
  CommandText prefix;
  prefix.format("PKARC -D %s", SourceSpec.c_str());
  if (ShellState.tagged_count == 0) {
    FixedText<13> member = highlighted_name();
    CommandText command;
    command.format("%s %s", prefix.c_str(), member.c_str());
    run_command(command.c_str());
  } else {
    run_tagged_batches(0, tags, prefix.c_str(), " ");
  }
  read_archive_directory();
  draw_archive_screen(tags);
}
