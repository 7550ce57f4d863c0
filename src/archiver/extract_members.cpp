#include <algorithm>
#include <cstring>
#include <vector>

#include "archiver/archive_ops.h"
#include "archiver/archive_steps.h"
#include "screen/line_input.h"
#include "archiver/pinned_batches.h"
#include "archiver/run_command.h"
#include "archiver/work_folder.h"
#include "dos/names.h"
#include "dos/paths.h"
#include "listing/archive_reader.h"
#include "listing/archive_screen.h"
#include "state/paths.h"

namespace {

// Where the answer sends the members.
struct Destination {
  bool copy;         // into another archive
  PathText target;   // that archive
  PathText dir;      // the destination directory
};

LineInput ask_destination(const char* title) {
  WindowHandle w = open_window(2, 6, 65, 12, 3, 9);
  wn_putsa(w, 0, (65 - static_cast<int>(std::strlen(title))) / 2, title, 78);
  wn_putsa(w, 2, 4, "DESTINATION OPTIONS:", 11);
  wn_puts(w, 3, 4, "Press <cr> to accept the default shown below, or");
  wn_puts(w, 4, 4, "Provide a new destination [d:]\\path, or");
  wn_puts(w, 5, 4, "Copy into another archive. (ENTER [d:][\\path\\]FILENAME.ARC)");
  wn_putsa(w, 11, 16, "Press ESC to cancel this process", 11);
  draw_input_box(w, 7, 11);
  wn_puts(w, 8, 13, ListDir.c_str());
  const LineInput answer = line_input(w, 38, 8, 13);
  wn_close(w);
  return answer;
}

// False when the answer does not make a path that fits.
bool resolve_destination(const char* answer, Destination* d) {
  d->copy = std::strcmp(split_dos_path(answer).ext, ".ARC") == 0;
  SourcePath found;
  if (!analyse_source_path(answer, &found)) return false;
  d->target = found.path;
  d->dir = found.folder;
  if (std::strchr(d->dir.c_str(), '\\') == nullptr || d->dir.size() == 3) d->dir.cut(2);
  return true;
}

// The files the extraction left in the work folder go into the target
// archive; they are found there, not rebuilt from member names, and
// whatever the move left is removed with the folder (the members are
// still in their archive). After an extraction that failed or was
// interrupted nothing goes in: what it left may be cut short, and would
// replace a good member of the target. The target changes once, by one
// PKARC: the files by name when they fit one line, else the whole work
// folder by a wildcard (it holds nothing but what was extracted), so that
// a stop between two batches never leaves it with some of the members.
void move_into_target(const Destination& d, const PathText& temp, bool extracted) {
  PinnedFiles files;
  if (extracted) pin_folder_files(&files, temp.c_str());
  CommandText prefix;
  if (extracted && files.count > 0 && prefix.format("%s -oct M %s", "PKARC", d.target.c_str())) {
    FixedText<130> line;
    if (pinned_one_line(prefix.c_str(), files, &line) ||
        (line.format("%s %s\\*.*", prefix.c_str(), temp.c_str()) && line.size() <= kCommandLineMax))
      run_command(line.c_str());
    else
      show_error(" * PATH TOO LONG: NOTHING WAS COPIED INTO THE ARCHIVE * ");
  }
  empty_temp_dir(temp.c_str());
  remove_temp_dir(temp.c_str());
}

// Members called alike (in any case) are one file in a DOS folder: after
// the run the user is told that only one of each such name stands there.
void say_shared_names(const TagTable& extracted) {
  std::vector<int> alike;
  for (int i = 0; i < ListView.count; ++i)
    if (is_tagged(extracted, i) && MemberTable[static_cast<size_t>(i)].shared_name) alike.push_back(i);
  auto name_of = [](int i) { return MemberTable[static_cast<size_t>(i)].name; };
  std::stable_sort(alike.begin(), alike.end(), [&](int a, int b) { return member_name_before(name_of(a), name_of(b)); });
  int groups = 0;
  int first_count = 0;
  const char* first = nullptr;
  for (size_t k = 0; k < alike.size();) {
    size_t end = k + 1;
    while (end < alike.size() && !member_name_before(name_of(alike[k]), name_of(alike[end]))) ++end;
    if (end - k >= 2 && groups++ == 0) {
      first = name_of(alike[k]);
      first_count = static_cast<int>(end - k);
    }
    k = end;
  }
  if (groups == 0) return;
  FixedText<80> text;
  bool fits = groups == 1
                  ? text.format(" * %d MEMBERS SHARE THE NAME %s: ONLY ONE OF THEM STANDS THERE * ", first_count, first)
                  : text.format(" * MEMBERS SHARE %d NAMES: ONLY ONE OF EACH STANDS THERE * ", groups);
  if (fits) show_error(text.c_str());
}

// The members that a run hands to the extractor: the tagged ones (every
// one for E) that may be extracted.
TagTable members_run(const TagTable& tags, bool all) {
  TagTable run;
  for (int i = 0; i < ListView.count; ++i) {
    if ((all || is_tagged(tags, i)) && dos_member_name_safe(MemberTable[static_cast<size_t>(i)].name)) run.flags[i] = 1;
  }
  return run;
}

void extract_all(TagTable& tags, const Destination& d) {
  const char* archive = SourceSpec.c_str();
  if (d.copy && refuse_read_only_archive(d.target.c_str())) return;
  PathText temp = d.dir;
  if (d.copy && !make_temp_dir(&temp)) return;
  reset_text_mode();
  CommandText command;
  if (!d.copy) {
    if (command.format("%s -E %s %s", "PKXARC", archive, d.dir.c_str())) run_command(command.c_str());
  } else {
    bool extracted = command.format("%s -R %s %s", "PKXARC", archive, temp.c_str()) && run_command_ok(command.c_str());
    move_into_target(d, temp, extracted);
  }
  clear_tags(tags);
  draw_archive_screen(tags);
  say_shared_names(members_run(tags, true));
}

void extract_selected(TagTable& tags, const Destination& d, const char* member) {
  const char* archive = SourceSpec.c_str();
  bool tagged = ShellState.tagged_count != 0;
  if (!tagged && refuse_member(member)) return;
  if (d.copy && refuse_read_only_archive(d.target.c_str())) return;
  // The tags stay as the user set them; only the command leaves out what
  // may not be extracted.
  TagTable allowed = tags;
  if (tagged) untag_refused_members(&allowed);
  CommandWord word = entry_word(ListView.selected);
  PathText temp = d.dir;
  if (d.copy && !make_temp_dir(&temp)) return;
  WindowHandle saved = begin_saving_run();
  CommandText command;
  if (!d.copy) {
    if (!tagged) {
      if (command.format("%s -X %s %s %s", "PKXARC", archive, d.dir.c_str(), word.c_str())) run_command(command.c_str());
    } else {
      if (command.format("%s -X %s %s", "PKXARC", archive, d.dir.c_str()))
        run_tagged_name_batches(allowed, command.c_str());
    }
  } else {
    bool extracted = false;
    if (!tagged) {
      extracted = command.format("%s -R %s %s %s", "PKXARC", archive, temp.c_str(), word.c_str()) &&
                  run_command_ok(command.c_str());
    } else {
      extracted = command.format("%s -R %s %s", "PKXARC", archive, temp.c_str()) &&
                  run_tagged_name_batches(allowed, command.c_str(), true);
    }
    move_into_target(d, temp, extracted);
  }
  end_saving_run(saved);
  if (tagged) say_shared_names(members_run(allowed, false));
}

}  // namespace

void extract_members(TagTable& tags, const char* title, Extraction which) {
  LineInput answer = ask_destination(title);
  if (answer.escaped) return;
  // Enter on the field takes the folder shown there.
  if (answer.text[0] == '\0') std::memcpy(answer.text, ListDir.c_str(), ListDir.size() + 1);

  Destination d;
  if (!resolve_destination(answer.text, &d)) {
    refuse_path();
    return;
  }
  FixedText<13> member = highlighted_name();
  if (which == Extraction::All)
    extract_all(tags, d);
  else
    extract_selected(tags, d, member.c_str());
}

void extract_all_command(TagTable& tags) {
  FixedText<80> title;  // a title that did not fit is left out
  (void)title.format(" EXTRACT ALL FILES FROM ARCHIVE %s ", path_file_name(SourceSpec.c_str()));
  extract_members(tags, title.c_str(), Extraction::All);
}

void extract_selected_command(TagTable& tags) {
  FixedText<13> member = highlighted_name();
  const char* archive_name = path_file_name(SourceSpec.c_str());
  FixedText<80> title;  // a title that did not fit is left out
  if (ShellState.tagged_count > 0)
    (void)title.format(" EXTRACT THE TAGGED FILES FROM ARCHIVE %s ", archive_name);
  else
    (void)title.format(" EXTRACT FILE %s FROM ARCHIVE %s ", member.c_str(), archive_name);
  extract_members(tags, title.c_str(), Extraction::Selected);
}
