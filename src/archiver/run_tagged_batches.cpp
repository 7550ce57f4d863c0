#include <cstring>

#include "archiver/run_command.h"
#include "state/paths.h"

namespace {

constexpr size_t kBatchThreshold = 100;
constexpr size_t kLineMax = static_cast<size_t>(kCommandLineMax);

using BatchText = FixedText<130>;

void run_batch(const char* prefix, const BatchText& names) {
  BatchText command;
  command.format("%s%s", prefix, names.c_str());
  run_command(command.c_str());
}

}  // namespace

void run_tagged_batches(int form, TagTable& tags, const char* prefix, const char* dir) {
  const size_t prefix_length = std::strlen(prefix);
  // Below the threshold every batch gets at least one name; above it no
  // name could ever be added.
  if (prefix_length >= kBatchThreshold) return;

  BatchText names;
  for (int i = 0; i < ListView.count && i < kMaxEntries; ++i) {
    if (tags.flags[i] != 1) continue;
    take_entry_name(entry_line(i));
    BatchText entry;
    if (form == 1) {
      PathText path;
      if (!join_path(&path, dir, SelectedName.c_str())) continue;  // no DOS path
      entry.format(" %s", path.c_str());
    } else {
      entry.format(" %s", SelectedName.c_str());
    }
    // A name that would not fit even alone could never run.
    if (prefix_length + entry.size() > kLineMax) continue;

    size_t line_length = prefix_length + names.size();
    if (!names.empty() && (line_length >= kBatchThreshold || line_length + entry.size() > kLineMax)) {
      run_batch(prefix, names);
      names.clear();
    }
    names.append(entry.c_str());
  }
  if (!names.empty()) run_batch(prefix, names);
}
