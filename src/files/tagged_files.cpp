#include <cstring>

#include "dos/dos.h"
#include "files/file_ops.h"
#include "listing/entry_line.h"
#include "listing/file_table.h"
#include "state/paths.h"

namespace {

// Does the listed name still name a file that its list line describes?
// A folder changed since it was read may have given the alias to another.
bool still_as_listed(const char* path, const char* line) {
  DosFind find;
  DosFindResult hit;
  if (!dos_find_first(path, 0, &find, &hit)) return false;
  char now[kFileLineWidth];
  format_file_line(now, hit.name, hit.size, hit.date, hit.time);
  return std::strcmp(now, line) == 0;
}

}  // namespace

void pin_tagged_files(const TagTable& tags, TaggedFiles* files) {
  files->pins.assign(static_cast<size_t>(ListView.count), DosPinned{});
  for (int i = 0; i < ListView.count; ++i) {
    if (tags.flags[i] <= 0) continue;
    take_entry_name(entry_line(i));
    PathText path;
    // A name that no longer names the listed file stays unpinned, and is
    // skipped.
    if (join_path(&path, ListDir.c_str(), SelectedName.c_str()) && still_as_listed(path.c_str(), entry_line(i)))
      dos_pin(path.c_str(), &files->pins[i]);
  }
}

bool tagged_file_now(const TaggedFiles& files, int i, PathText* path) {
  char now[kDosPathMax];
  if (i < 0 || static_cast<size_t>(i) >= files.pins.size()) return false;
  return dos_pinned_current(files.pins[static_cast<size_t>(i)], now, sizeof now) && path->assign(now);
}
