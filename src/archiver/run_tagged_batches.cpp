#include <cstring>
#include <utility>

#include "archiver/archive_steps.h"
#include "archiver/pinned_batches.h"
#include "archiver/run_command.h"
#include "dos/find.h"
#include "dos/fixed_text.h"
#include "dos/pinned.h"
#include "listing/file_table.h"
#include "screen/console.h"
#include "state/paths.h"

namespace {

constexpr size_t kBatchThreshold = 100;
constexpr size_t kLineMax = static_cast<size_t>(kCommandLineMax);

using BatchText = FixedText<130>;

// The names collected for the next command line.
struct Batch {
  const char* prefix;
  size_t prefix_length;
  BatchText names;

  // A name that would not fit even alone could never run.
  bool fits_alone(const BatchText& entry) const { return prefix_length + entry.size() <= kLineMax; }
  bool must_run_before(const BatchText& entry) const {
    size_t line_length = prefix_length + names.size();
    return !names.empty() && (line_length >= kBatchThreshold || line_length + entry.size() > kLineMax);
  }
  // False when the batch did not run or its command did not end well.
  bool run() {
    if (names.empty()) return true;
    BatchText command;
    bool ok = command.format("%s%s", prefix, names.c_str()) && run_command_ok(command.c_str());
    names.clear();
    return ok;
  }
};

// Empty when the word does not fit a command line.
BatchText batch_entry(const CommandWord& word) {
  BatchText entry;
  if (word.empty() || !entry.format(" %s", word.c_str())) entry.clear();
  return entry;
}

void say_skipped(const char* path) {
  console_printf("%s is no longer the file that was chosen: skipped\n", path);
}

// The entry for a pinned file as it is named now; empty when it is gone.
BatchText current_entry(const PinnedFiles& files, int i) {
  PathText now;
  if (!dos_pinned_current(files.pins[i], &now)) return {};
  return batch_entry(command_word(now.c_str()));
}

}  // namespace

void pin_file(PinnedFiles* files, const char* path) {
  DosPinned pin;
  PathText chosen;
  if (!dos_pin(path, &pin) || !chosen.assign(path)) {
    say_skipped(path);
    return;
  }
  files->pins.push_back(std::move(pin));
  files->chosen.push_back(chosen);
  files->count = files->count + 1;
}

// A file of the list, held by the scan's record of it.
void pin_listed_file(PinnedFiles* files, int i, const char* path) {
  DosPinned pin = file_entry_pin(i);
  PathText chosen;
  if (!dos_pinned_same(pin) || !chosen.assign(path)) {
    say_skipped(path);
    return;
  }
  files->pins.push_back(std::move(pin));
  files->chosen.push_back(chosen);
  files->count = files->count + 1;
}

void pin_folder_files(PinnedFiles* files, const char* dir) {
  PathText pattern;
  if (!join_path(&pattern, dir, "*.*")) return;
  DosFind find;
  DosFindResult found;
  for (bool more = dos_find_first(pattern.c_str(), 0, &find, &found); more; more = dos_find_next(&find, &found)) {
    PathText path;
    if (join_path(&path, dir, found.name)) pin_file(files, path.c_str());
  }
}

void run_pinned_batches(const char* prefix, const PinnedFiles& files) {
  Batch batch{prefix, std::strlen(prefix), {}};
  if (batch.prefix_length >= kBatchThreshold) return;
  for (int i = 0; i < files.count; ++i) {
    BatchText entry = current_entry(files, i);
    if (!entry.empty() && batch.must_run_before(entry)) {
      batch.run();
      // The run may have renumbered the folder's aliases.
      entry = current_entry(files, i);
    }
    if (entry.empty()) {
      say_skipped(files.chosen[i].c_str());
      continue;
    }
    if (batch.fits_alone(entry) && !batch.names.append(entry.c_str())) say_skipped(files.chosen[i].c_str());
  }
  batch.run();
}

bool pinned_one_line(const char* prefix, const PinnedFiles& files, FixedText<130>* line) {
  if (!line->assign(prefix)) return false;
  for (int i = 0; i < files.count; ++i) {
    BatchText entry = current_entry(files, i);
    if (entry.empty() || !line->append(entry.c_str())) return false;
  }
  return line->size() <= kLineMax;
}

void run_tagged_path_batches(TagTable& tags, const char* prefix, const char* dir) {
  // Every file is held before the first batch changes the folder.
  PinnedFiles files;
  for (int i = 0; i < ListView.count; ++i) {
    if (!is_tagged(tags, i)) continue;
    PathText path;
    if (join_path(&path, dir, file_entry_name(i).c_str())) pin_listed_file(&files, i, path.c_str());
  }
  run_pinned_batches(prefix, files);
}

bool run_tagged_name_batches(TagTable& tags, const char* prefix, bool stop_at_failure) {
  Batch batch{prefix, std::strlen(prefix), {}};
  // Below the threshold every batch gets at least one name; above it no
  // name could ever be added.
  if (batch.prefix_length >= kBatchThreshold) return false;
  bool ok = true;
  for (int i = 0; i < ListView.count; ++i) {
    if (!is_tagged(tags, i)) continue;
    BatchText entry = batch_entry(entry_word(i));
    if (entry.empty() || !batch.fits_alone(entry)) {
      ok = false;
      continue;
    }
    if (batch.must_run_before(entry)) {
      ok = batch.run() && ok;
      if (!ok && stop_at_failure) return false;
    }
    if (!batch.names.append(entry.c_str())) continue;  // never: the entry fits a line alone
  }
  return batch.run() && ok;
}
