#include "archiver/archive_steps.h"

#include "archiver/run_command.h"
#include "dos/dos.h"
#include "screen/sound.h"
#include "state/paths.h"

WindowHandle open_prompt_window(int row, int col, int width, int height, int attr, int battr) {
  WindowHandle w = wn_create(0, row, col, width, height, attr, battr);
  if (w == 0) dos_exit(1);
  return w;
}

FixedText<13> highlighted_name() {
  take_entry_name(entry_line(ListView.selected));
  return SelectedName;
}

WindowHandle begin_saving_run() {
  WindowHandle saved = wn_saveregion(0, 0, 0, 78, 23);
  reset_text_mode();
  return saved;
}

void end_saving_run(WindowHandle saved) {
  // Nothing was saved when no memory was left; video memory still holds
  // the screen, so there is nothing to put back.
  if (saved != 0) wn_restore(saved);
}

void clear_tags(TagTable& tags) {
  for (int i = 0; i < ListView.count && i < kMaxEntries; ++i) tags.flags[i] = 0;
  ShellState.tagged_count = 0;
}

void cut_to_drive_if_wild(PathText* dir) {
  if (dir->contains_any("*?")) dir->cut(2);
}

void refuse_path() { beep(1200, 2); }
