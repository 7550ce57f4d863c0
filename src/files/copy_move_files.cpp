#include <algorithm>
#include <cstring>

#include "screen/line_input.h"
#include "dos/attributes.h"
#include "dos/error_words.h"
#include "dos/fixed_text.h"
#include "dos/names.h"
#include "dos/paths.h"
#include "dos/pinned.h"
#include "dos/replace_file.h"
#include "dos/target.h"
#include "files/file_ops.h"
#include "listing/directory_screen.h"
#include "listing/entry_line.h"
#include "listing/file_table.h"
#include "screen/console.h"
#include "screen/direct.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "screen/window.h"
#include "state/paths.h"

namespace {

constexpr int kPromptAttr = 0x1B;
constexpr int kSourceAttr = 0x1E;
constexpr int kHintAttr = 0x1A;
constexpr int kErrorAttr = 0x4E;
constexpr int kProgressAttr = 0x0E;
constexpr int kRejectAttr = 0x1E;
constexpr int kPressKeyAttr = 0x97;
constexpr int kAnswerLength = 26;
constexpr int kPromptWidth = 58;
constexpr int kBlankWidth = 56;

const char kHint[] = " Provide a Drive:\\Path\\[Newfname].  ESC Cancels.";

// Screen columns 10 to 70 of rows 5 and 6, and of row 4 (counted from 1).
constexpr int kSavedLeft = 10;
constexpr int kSavedRight = 70;
constexpr int kSavedWidth = kSavedRight - kSavedLeft + 1;

// A path being built may grow past its buffer before it is refused whole.
using WidePath = FixedText<kDosPathMax * 2>;

struct CopyMoveJob {
  bool move = false;
  bool refresh = false;
  FixedText<13> name;    // the listed name of the one file, without tags
  PathText source;       // the listed file's DOS path now
  PathText destination;  // the destination as the answer gives it
  PathText shown;        // the DOS path that names the target
  DosPinned from;        // the listed file itself
  DosTarget to;          // the host file written
  PathText kept_folder;  // the destination's folder when the name is the source's
  LineInput answer;      // the target typed at the prompt
  FixedText<16> verb;
  char blank[kBlankWidth + 1];
  uint8_t rows_5_6[kSavedWidth * 2 * 2];
  uint8_t row_4[kSavedWidth * 2];
};

void save_rows_5_6(CopyMoveJob& job) { screen_copy_out(kSavedLeft, 5, kSavedRight, 6, job.rows_5_6); }
void restore_rows_5_6(const CopyMoveJob& job) { screen_copy_in(kSavedLeft, 5, kSavedRight, 6, job.rows_5_6); }
void save_row_4(CopyMoveJob& job) { screen_copy_out(kSavedLeft, 4, kSavedRight, 4, job.row_4); }
void restore_row_4(const CopyMoveJob& job) { screen_copy_in(kSavedLeft, 4, kSavedRight, 4, job.row_4); }

// Two spellings of one file (C:\WORK\A.TXT and \WORK\A.TXT, a "." on the
// way, a second drive letter on the same folder) are the same file: taking
// them for two would delete the source as the "existing destination".
// A target known not to be there is not the source.
bool is_the_source(const CopyMoveJob& job, bool target_there = true) {
  return std::strcmp(job.source.c_str(), job.destination.c_str()) == 0 ||
         (target_there && dos_target_is(job.to, job.from));
}

// An ordinary file (hidden ones too) that the copy or move would replace.
bool is_a_file(uint8_t attrib) { return (attrib & (kAttrDirectory | kAttrSystem)) == 0; }
bool replaces_a_file(const DosTarget& target) {
  uint8_t attrib = 0;
  return dos_target_exists(target, &attrib) && is_a_file(attrib);
}

// The target of a name kept from the source is its host name in the
// folder; a typed name means the file it names there, an alias included.
// The destination shown is the DOS path that names that file.
void find_target(CopyMoveJob& job, const char* host_name) {
  job.shown = job.destination;
  bool found = job.kept_folder.empty() ? dos_target_typed(job.destination.c_str(), &job.to)
                                       : dos_target_named(job.kept_folder.c_str(), host_name, &job.to);
  if (!found) {
    job.to = DosTarget{};  // nothing can be written: the destination error follows
    return;
  }
  (void)dos_target_dos_path(job.to, &job.shown);  // else the shown name stays as it was
}

bool is_yes(int key) { return key == 'y' || key == 'Y'; }

// One key; for an extended key its scan code, which is never a yes: Alt-2
// (121) and Shift-F6 (89) would otherwise read as y and Y.
int read_answer_key() {
  int key = read_key();
  if (key != 0) return key;
  int scan = read_key();
  return is_yes(scan) ? 0 : scan;
}

// Texts with a path are cut at the window's right border: closing the
// window puts back only what it covered, so a longer one would stay
// written over the list.
void prompt_put(WindowHandle w, int row, int col, const char* text, int attr) {
  FixedText<kPromptWidth + 1> shown;
  size_t room = static_cast<size_t>(kPromptWidth - col);
  size_t n = std::min(std::strlen(text), room);
  if (shown.assign_prefix(text, n)) wn_putsa(w, row, col, shown.c_str(), attr);
}

void show_error_line(WindowHandle w, const char* blank, const char* message) {
  wn_putsa(w, 2, 1, blank, kErrorAttr);
  wn_putsa(w, 2, 1, message, kErrorAttr);
  beep(kBeepFrequency, kBeepLength);
}

void show_progress(WindowHandle w, const CopyMoveJob& job, const char* what) {
  FixedText<kDosPathMax * 3> line;  // holds a verb, a name and a path
  (void)line.format(" %s %s to %s ", job.verb.c_str(), what, job.shown.c_str());
  wn_putsa(w, 0, 1, job.blank, kProgressAttr);
  prompt_put(w, 0, 1, line.c_str(), kProgressAttr);
}

WindowHandle open_prompt(const CopyMoveJob& job, bool single) {
  // Fixed texts and one path: they fit, and one that did not is left out.
  PromptText title;
  PromptText hint;
  if (single) {
    (void)title.format(job.move ? " MOVE or RENAME %s TO:" : " COPY %s TO:", job.source.c_str());
    (void)hint.assign(kHint);
  } else {
    (void)title.assign(job.move ? " MOVE THE TAGGED FILES TO:" : " COPY THE TAGGED FILES TO:");
    // The hint without its "\[Newfname]": "...Drive:\Path.  ESC Cancels."
    (void)hint.assign_prefix(kHint, 22);
    (void)hint.append(kHint + 33);
  }
  WindowHandle w = open_window(2, 9, kPromptWidth, 3, kPromptAttr, kPromptAttr);
  prompt_put(w, 0, 1, title.c_str(), kPromptAttr);
  if (single) prompt_put(w, 0, job.move ? 17 : 7, job.source.c_str(), kSourceAttr);
  wn_putsa(w, 1, 2, ">", kPromptAttr);
  wn_putsa(w, 2, 1, hint.c_str(), kHintAttr);
  return w;
}

// The answer's parts, filled in from ListDir and the entry's own name; a
// destination that is a folder, empty or not, gets the entry's name inside.
bool build_single_destination(CopyMoveJob& job) {
  char list_drive[3] = {ListDir[0], ListDir[0] ? ListDir[1] : '\0', '\0'};
  WidePath list_dir;
  // A piece that does not fit makes the destination too long: refused.
  bool fits = list_dir.assign(ListDir.size() > 2 ? ListDir.c_str() + 2 : "");
  if (!list_dir.ends_with("\\")) fits &= list_dir.append("\\");

  DosPathSplit answer = split_dos_path(job.answer.text);
  WidePath dest;
  fits &= dest.assign(answer.has_drive ? answer.drive : list_drive);
  if (answer.has_dir) {
    fits &= dest.append(answer.dir);
    // A lone "." or ".." is a directory without its backslash.
    if (!dest.ends_with("\\")) fits &= dest.append("\\");
  } else {
    fits &= dest.append(answer.has_drive ? "\\" : list_dir.c_str());
  }
  WidePath folder = dest;
  const char* name = answer.has_name ? answer.name : job.name.c_str();
  fits &= dest.append(name);
  if (answer.has_ext && std::strchr(name, '.') == nullptr) fits &= dest.append(answer.ext);
  if (!fits) return false;

  // A name that comes from the source is the source's host name.
  job.kept_folder.clear();
  if (!answer.has_name && !job.kept_folder.assign(folder.c_str())) return false;
  uint8_t attrib = 0;
  if (dos_get_attributes(dest.c_str(), &attrib) && (attrib & kAttrDirectory)) {
    if (!job.kept_folder.assign(dest.c_str())) return false;
    if (!dest.append("\\") || !dest.append(job.name.c_str())) return false;
  }
  return job.destination.assign(dest.c_str());
}

// The source of a move that was copied goes last; one that stays says so.
void delete_moved_source(WindowHandle w, const char* blank, const DosPinned& from, const char* source) {
  if (dos_delete_pinned(from)) return;
  PromptText message;  // a path always fits; the line is shown cut to the window
  (void)message.format("* UNABLE TO DELETE %s *", source);
  wn_putsa(w, 2, 1, blank, kErrorAttr);
  prompt_put(w, 2, 1, message.c_str(), kErrorAttr);
  beep(kBeepFrequency, kBeepLength);
  pause_ms(2300);
}

// The last component of a DOS path, for a message that must keep its reason.
const char* last_name(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash != nullptr ? slash + 1 : path;
}

void delete_moved_source(WindowHandle w, const CopyMoveJob& job) {
  delete_moved_source(w, job.blank, job.from, job.source.c_str());
}

// A copy that did not finish says why: a destination that cannot be opened
// with the destination error, a source that cannot be read or a write cut
// short with the file and the reason.
void report_copy(WindowHandle w, const CopyMoveJob& job, int16_t copied, int error) {
  if (copied == kCopyNoDestination) {
    show_destination_error(w, job.blank);
  } else if (copied != kCopyDone) {
    PromptText message;  // a name and a reason always fit the row
    (void)message.format(" CAN NOT %s %s: %s", copied == kCopyUnreadable ? "READ" : "WRITE",
                         last_name(copied == kCopyUnreadable ? job.source.c_str() : job.shown.c_str()),
                         dos_error_words(error).c_str());
    wn_putsa(w, 2, 1, job.blank, kErrorAttr);
    prompt_put(w, 2, 1, message.c_str(), kErrorAttr);
    beep(kBeepFrequency, kBeepLength);
    pause_ms(2300);
  }
}

// The copy of the listed file, and why it failed; its result.
int16_t copy_listed(WindowHandle w, const CopyMoveJob& job) {
  int error = 0;
  int16_t copied = copy_pinned_file(job.from, job.to, &error);
  report_copy(w, job, copied, error);
  return copied;
}

// A move within one drive is one rename; where the drive spans two file
// systems it is what a move between drives is: a complete copy, and only
// then the source deleted. Says why it failed.
int16_t move_file(WindowHandle w, const CopyMoveJob& job, bool replace) {
  DosMoveResult moved = dos_move_pinned(job.from, job.to, replace);
  if (moved == kDosMoveFailed) show_destination_error(w, job.blank);
  if (moved != kDosMoveOtherFileSystem) return moved == kDosMoved ? kCopyDone : kCopyNoDestination;
  int16_t copied = copy_listed(w, job);
  if (copied == kCopyDone) delete_moved_source(w, job);
  return copied;
}

// A tagged file whose name no longer holds the file that was listed.
void show_skipped(WindowHandle w, const char* blank, const char* name) {
  PromptText message;  // a name always fits; the line is shown cut to the window
  (void)message.format(" %s IS GONE OR CHANGED, SKIPPED.", name);
  wn_putsa(w, 2, 1, blank, kErrorAttr);
  prompt_put(w, 2, 1, message.c_str(), kErrorAttr);
  beep(kBeepFrequency, kBeepLength);
  pause_ms(2300);
}

void carry_out_single(WindowHandle w, CopyMoveJob& job) {
  // The listed file, under the name it has now; the folder may have
  // changed while the answer was typed.
  job.from = file_entry_pin(ListView.selected);
  if (!file_entry_now(ListView.selected, &job.source)) {
    show_skipped(w, job.blank, job.name.c_str());
    job.refresh = true;
    return;
  }
  find_target(job, file_entry_host(ListView.selected));
  const char* source = job.source.c_str();
  const char* destination = job.destination.c_str();
  if (is_the_source(job)) {
    show_error_line(w, job.blank, " INVALID RESPONSE!  YOU MUST USE A UNIQUE NAME.");
    pause_ms(3000);
    return;
  }
  if (job.move && std::strpbrk(job.answer.text, ":\\") == nullptr) (void)job.verb.assign("RENAMING");  // fits its 15

  // The old destination goes only in the rename that puts the new file in
  // its place, so a failed move or copy leaves both files as they were.
  bool replacing = replaces_a_file(job.to);
  PromptText message;
  if (!is_yes(confirm_overwrite(w, job.blank, &message, job.to))) return;
  restore_rows_5_6(job);
  show_progress(w, job, source);

  if (source[0] == destination[0]) {
    job.refresh = (job.move ? move_file(w, job, replacing) : copy_listed(w, job)) == kCopyDone;
  } else if (copy_listed(w, job) == kCopyDone && job.move) {
    delete_moved_source(w, job);
    job.refresh = true;
  }
}

void untag(TagTable& tags, int i) {
  tags.flags[i] = 0;
  if (ShellState.tagged_count > 0) --ShellState.tagged_count;
}

// The folder of a batch, looked up once for all its files.
struct BatchFolder {
  bool found = false;
  DosTarget folder;
  PathText dos;  // its DOS path, "" when it has none
};

BatchFolder find_batch_folder(const CopyMoveJob& job) {
  BatchFolder b;
  b.found = dos_target_folder(job.kept_folder.c_str(), &b.folder);
  if (!b.found || !dos_canonical(job.kept_folder.c_str(), &b.dos)) b.dos.clear();
  return b;
}

// The target of a batch's file, under its host name in the batch's folder,
// and the DOS path shown for it. A host name that is its own DOS name is
// shown so without reading the folder; one that replaces a file, or that
// needs an alias, is named as the folder names it.
bool find_batch_target(CopyMoveJob& job, const BatchFolder& b, const char* host_name) {
  if (!b.found || !dos_target_in(b.folder, host_name, &job.to)) {
    job.to = DosTarget{};  // nothing can be written: the destination error follows
    return false;
  }
  return true;
}

// replacing: the target is a file that the copy would replace.
void show_batch_target(CopyMoveJob& job, const BatchFolder& b, const char* host_name, bool replacing) {
  job.shown = job.destination;
  if (job.to.host.empty()) return;
  char upper[13];
  bool plain = std::strlen(host_name) < sizeof upper && !b.dos.empty();
  if (plain) {
    std::memcpy(upper, host_name, std::strlen(host_name) + 1);
    dos_upper_text(upper);
    plain = dos_valid_83(upper) && !replacing;
  }
  PathText shown;
  if (plain && join_path(&shown, b.dos.c_str(), upper)) {
    job.shown = shown;
    return;
  }
  (void)dos_target_dos_path(job.to, &job.shown);  // else the shown name stays as it was
}

// A tagged file whose copy waits for the batch's commit to take its name;
// the source of a move goes only after that.
struct HeldCopy {
  int index;  // its entry in the list
  bool move;
  DosPinned from;
  PathText source;
  PathText shown;
};

// The copies of a tagged batch, made durable together: the disk is waited
// for once for many files. The held ones are put in place before anything
// waits for the user (a question, a message) and at every end.
struct TaggedBatch {
  DosNewBatch files;
  std::vector<HeldCopy> copies;
};

// Puts the held copies in place: each is untagged (a move's source
// deleted) once it is there. False, with the first failure said and the
// files that failed still tagged, when any did not get there.
bool settle(WindowHandle w, CopyMoveJob& job, TaggedBatch& batch, TagTable& tags) {
  if (batch.copies.empty()) return true;
  std::vector<DosHeldResult> results = dos_new_batch_commit(&batch.files);
  std::vector<HeldCopy> copies;
  copies.swap(batch.copies);
  bool all = true;
  for (const DosHeldResult& r : results) {
    const HeldCopy& c = copies[static_cast<size_t>(r.id)];
    if (r.error != 0) {
      if (all) {
        PromptText message;  // a name and a reason always fit the row
        (void)message.format(" CAN NOT WRITE %s: %s", last_name(c.shown.c_str()), dos_error_words(r.error).c_str());
        wn_putsa(w, 2, 1, job.blank, kErrorAttr);
        prompt_put(w, 2, 1, message.c_str(), kErrorAttr);
        beep(kBeepFrequency, kBeepLength);
        pause_ms(2300);
      }
      all = false;
      continue;
    }
    if (c.move) delete_moved_source(w, job.blank, c.from, c.source.c_str());
    untag(tags, c.index);
    job.refresh = true;
  }
  return all;
}

// The tagged files as the scan recorded them, into one folder: each is
// looked at once, no folder is read again for it, and the list is read
// again once, at the end.
void carry_out_tagged(WindowHandle w, CopyMoveJob& job, TagTable& tags, TaggedBatch& batch) {
  // Every file goes under its own host name into the folder typed.
  if (!join_path(&job.kept_folder, job.answer.text, "")) {
    beep(kBeepFrequency, kBeepLength);
    return;
  }
  const BatchFolder folder = find_batch_folder(job);
  for (int i = 0; i < ListView.count; ++i) {
    if (!is_tagged(tags, i)) continue;
    const FixedText<13> name = take_entry_name(entry_line(i));
    if (!join_path(&job.destination, job.answer.text, name.c_str())) {
      beep(kBeepFrequency, kBeepLength);
      return;
    }
    // The listed file itself; its alias is its own for the run, so the
    // listed name still names it.
    job.from = file_entry_pin(i);
    if (!dos_pinned_same(job.from)) {
      if (!settle(w, job, batch, tags)) return;
      show_skipped(w, job.blank, name.c_str());
      untag(tags, i);
      job.refresh = true;
      continue;
    }
    (void)join_path(&job.source, ListDir.c_str(), name.c_str());  // a listed path fits
    const char* source = job.source.c_str();
    const char* destination = job.destination.c_str();
    // The target is looked at once: one that is not there is not the source.
    // A held copy that is to take its name in another case comes first: a
    // file system that folds case makes them one file, which the question
    // must see.
    uint8_t attrib = 0;
    bool found = find_batch_target(job, folder, file_entry_host(i));
    if (found && dos_new_batch_holds(batch.files, job.to) && !settle(w, job, batch, tags)) return;
    bool exists = found && dos_target_exists(job.to, &attrib);
    if (is_the_source(job, exists)) {
      if (settle(w, job, batch, tags)) show_copy_to_itself_error(w, job.blank);
      return;
    }
    bool replacing = exists && is_a_file(attrib);
    show_batch_target(job, folder, file_entry_host(i), replacing);
    if (replacing) {
      if (!settle(w, job, batch, tags)) return;
      PromptText message;  // a path always fits
      (void)message.format(" %s ALREADY EXISTS! ", job.shown.c_str());
      save_rows_5_6(job);
      show_overwrite_question(w, job.blank, message.c_str());
      job.refresh = true;
      beep(kBeepFrequency, kBeepLength);
      if (!is_yes(read_answer_key())) {
        restore_rows_5_6(job);
        untag(tags, i);
        continue;
      }
    }
    restore_rows_5_6(job);
    save_row_4(job);
    show_progress(w, job, name.c_str());

    // Only the first characters are compared: \BACKUP is never the same
    // drive, so such a move always copies and deletes.
    bool renames = job.move && source[0] == destination[0];
    if (renames) {
      DosMoveResult moved = dos_move_pinned(job.from, job.to, replacing);
      if (moved != kDosMoveOtherFileSystem) {
        if (moved == kDosMoveFailed && settle(w, job, batch, tags)) show_destination_error(w, job.blank);
        restore_row_4(job);
        untag(tags, i);
        job.refresh = true;
        continue;
      }
    }
    int error = 0;
    int id = static_cast<int>(batch.copies.size());
    int16_t copied = copy_pinned_file_held(job.from, job.to, &batch.files, id, replacing, &error);
    if (copied == kCopyDone) {
      batch.copies.push_back({i, job.move, job.from, job.source, job.shown});
      restore_row_4(job);
      if (dos_new_batch_full(batch.files) && !settle(w, job, batch, tags)) return;
      continue;
    }
    if (!settle(w, job, batch, tags)) return;
    report_copy(w, job, copied, error);
    // A file that cannot be read stays tagged, and the batch goes on; so
    // does a move between the file systems of one drive.
    if (copied == kCopyUnreadable || renames) {
      restore_row_4(job);
      if (renames) {
        untag(tags, i);
        job.refresh = true;
      }
      continue;
    }
    job.refresh = false;
    return;
  }
}

void reject_file_specifiers(WindowHandle w, const char* blank) {
  wn_color(w, kRejectAttr, kRejectAttr);
  wn_puts(w, 0, 1, blank);
  wn_puts(w, 2, 1, blank);
  wn_puts(w, 0, 1, " RESPONSE REJECTED!  FILE SPECIFIERS ARE NOT ALLOWED!");
  wn_puts(w, 2, 1, " Acceptable responses are...  d:, \\path, or d:\\path");
  wn_titlea(w, " Press any key to continue ", kPressKeyAttr);
  beep(kBeepFrequency, kBeepLength);
  read_answer_key();
}

void end_command(bool refresh, TagTable& tags) {
  if (!refresh) {
    draw_tag_indicator();
    return;
  }
  relist_from_top(tags);
}

}  // namespace

char confirm_overwrite(WindowHandle w, const char* blank, PromptText* message, const DosTarget& destination) {
  if (!replaces_a_file(destination)) return 'y';
  PathText shown;
  if (!dos_target_dos_path(destination, &shown)) shown.clear();
  cursor_off();
  (void)message->format(" %s ALREADY EXISTS!", shown.c_str());  // a path always fits
  show_overwrite_question(w, blank, message->c_str());
  beep(kBeepFrequency, kBeepLength);
  return static_cast<char>(read_answer_key());
}

void show_overwrite_question(WindowHandle w, const char* blank, const char* message) {
  wn_color(w, kErrorAttr, 0);
  wn_puts(w, 1, 1, blank);
  wn_puts(w, 2, 1, blank);
  prompt_put(w, 1, 1, message, kErrorAttr);
  wn_puts(w, 2, 1, " Overwrite it? (Y/N) ");
}

void show_destination_error(WindowHandle w, const char* blank) {
  show_error_line(w, blank, " ERROR!  DESTINATION PATH DOES NOT EXIST.");
  pause_ms(2300);
}

void show_copy_to_itself_error(WindowHandle w, const char* blank) {
  show_error_line(w, blank, " ** ERROR **  YOU CAN NOT MOVE OR COPY A FILE TO ITSELF.");
  pause_ms(3000);
}

void copy_move_files(int scan_code, TagTable& tags) {
  CopyMoveJob job;
  job.move = scan_code == kScanAltM;
  (void)job.verb.assign(job.move ? "MOVING" : "COPYING");  // fits its 15
  std::memset(job.blank, ' ', kBlankWidth);
  job.blank[kBlankWidth] = '\0';

  // A root held as C:\ would give C:\\NAME below.
  if (ListDir.size() < 4) ListDir.cut(2);
  bool single = ShellState.tagged_count == 0;
  if (single) {
    job.name = take_entry_name(entry_line(ListView.selected));
    if (!join_path(&job.source, ListDir.c_str(), job.name.c_str())) {
      beep(kBeepFrequency, kBeepLength);
      draw_tag_indicator();
      return;
    }
  }

  WindowHandle w = open_prompt(job, single);
  job.answer = line_input(w, kAnswerLength, 1, 3);
  cursor_off();
  save_rows_5_6(job);

  // An empty answer is taken as Esc.
  if (!job.answer.escaped && job.answer.text[0] != '\0') {
    if (!single) {
      if (std::strpbrk(job.answer.text, ".*?") != nullptr) {
        reject_file_specifiers(w, job.blank);
      } else {
        TaggedBatch batch;
        carry_out_tagged(w, job, tags, batch);
        // What a stop left held goes in place too.
        (void)settle(w, job, batch, tags);
      }
    } else if (build_single_destination(job)) {
      carry_out_single(w, job);
    } else {
      beep(kBeepFrequency, kBeepLength);
    }
  }
  wn_close(w);
  end_command(job.refresh, tags);
}
