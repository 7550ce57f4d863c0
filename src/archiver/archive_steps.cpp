/*
 * Supplies the steps that the archive commands share: naming a list entry, refusing bad names or
 * read-only archives with a message, prompting, and saving the screen around a run. In archive
 * mode a name comes from the entry's line, in the file list from the file table. entry_word turns
 * it into one word for a command line, quoted or given a place number where the name alone would
 * not do.
 */
#include "archiver/archive_steps.h"

#include <cstring>

#include "archiver/run_command.h"
#include "dos/attributes.h"
#include "dos/names.h"
#include "listing/entry_line.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "state/paths.h"

namespace {

constexpr int kErrorAttr = 0x4E;
constexpr int kBottomRow = 24;

}  // namespace

FixedText<13> file_entry_name(int i) {
  FixedText<13> name;
  if (!name.assign(file_entry(i).name)) name.clear();
  return name;
}

FixedText<13> entry_name(int i) {
  if (!archive_is_active()) return file_entry_name(i);
  const char* line = entry_line(i);
  FixedText<13> name;
  // Takes characters up to the end of the line or the capacity, then drops trailing blanks, so
  // X.TXT padded with blanks gives X.TXT.
  size_t n = 0;
  while (n < name.capacity() && line[n] != '\0') ++n;
  while (n > 0 && line[n - 1] == ' ') --n;
  (void)name.assign_prefix(line, n);  // n is within its capacity
  return name;
}

FixedText<13> highlighted_name() { return entry_name(ListView.selected); }

// Quotes only a name holding a blank, tab or quote, and doubles inner quotes: a"b becomes "a""b".
// What does not fit gives an empty word, not a cut name.
CommandWord command_word(const char* name) {
  CommandWord word;
  if (std::strpbrk(name, " \t\"") == nullptr) {
    if (!word.assign(name)) word.clear();
    return word;
  }
  bool fits = word.append_char('"');
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == '"') fits &= word.append_char('"');
    fits &= word.append_char(*c);
  }
  fits &= word.append_char('"');
  if (!fits) word.clear();
  return word;
}

CommandWord entry_word(int i) {
  FixedText<13> name = entry_name(i);
  DosMemberPlace place;
  // A member without a name can only be named by its place (":N").
  if (!archive_is_active() || (!MemberTable[static_cast<size_t>(i)].shared_name && !name.empty() &&
                               !dos_member_place(name.c_str(), &place)))
    return command_word(name.c_str());
  // Of two members both named X.TXT, the one at position 2 becomes X.TXT:2; a member without a
  // name becomes :2.
  FixedText<24> placed;
  if (!placed.format("%s:%d", name.c_str(), static_cast<int>(MemberTable[static_cast<size_t>(i)].position))) return {};
  return command_word(placed.c_str());
}

bool refuse_member(const char* name) {
  if (dos_member_name_safe(name)) return false;
  if (name[0] == '\0') {
    show_error(" * MEMBER HAS NO NAME * ");
    return true;
  }
  FixedText<64> text;
  // A name too long for the message is refused all the same.
  show_error(text.format(" * MEMBER NAME NOT ALLOWED: %s * ", name) ? text.c_str() : " * MEMBER NAME NOT ALLOWED * ");
  return true;
}

// Each refused member loses its tag, but only the first is reported, as a message holds the screen
// for 2.3 seconds.
void untag_refused_members(TagTable* tags) {
  bool told = false;
  for (int i = 0; i < ListView.count; ++i) {
    if (!is_tagged(*tags, i)) continue;
    FixedText<13> name = entry_name(i);
    if (dos_member_name_safe(name.c_str())) continue;
    tags->flags[i] = 0;
    if (!told) told = refuse_member(name.c_str());
  }
}

bool refuse_read_only_archive(const char* archive) {
  uint8_t attrib = 0;
  // Attributes that cannot be read count as not read-only, so an archive that does not exist yet
  // passes.
  if (!dos_get_attributes(archive, &attrib) || (attrib & kAttrReadOnly) == 0) return false;
  show_error(" * ARCHIVE IS READ-ONLY * ");
  return true;
}

void show_error(const char* text) {
  WindowHandle kept = wn_saveregion(kVideoPage, kBottomRow - 1, 0, 78, 0);
  int col = (80 - static_cast<int>(std::strlen(text))) / 2;
  for (int i = 0; text[i] != '\0'; ++i)
    video_put(kBottomRow, col + i, static_cast<uint8_t>(text[i]), kErrorAttr);
  beep(kBeepFrequency, kBeepLength);
  pause_ms(2300);
  if (kept != 0) wn_restore(kept);
}

// Must be followed by end_saving_run with the same handle; the screen is saved before the mode
// reset.
WindowHandle begin_saving_run() {
  WindowHandle saved = wn_saveregion(kVideoPage, 0, 0, 78, 23);
  reset_text_mode();
  return saved;
}

void end_saving_run(WindowHandle saved) {
  // Nothing was saved when no memory was left; video memory still holds
  // the screen, so there is nothing to put back.
  if (saved != 0) wn_restore(saved);
}

void refuse_path() { beep(kBeepFrequency, kBeepLength); }

LineInput ask_in_prompt_window(const char* title, const char* what, const char* of_what, int length) {
  WindowHandle w = open_window(2, 10, 58, 11, 11, 9);
  // The layout follows the title: 25 characters give t = 16 and k = 8, so the texts start at
  // column 9 and the input at 10.
  int t = (58 - static_cast<int>(std::strlen(title))) / 2;
  int k = t / 2;
  wn_putsa(w, 0, t, title, 78);
  wn_puts(w, 2, k + 1, what);
  wn_puts(w, 3, k + 1, of_what);
  wn_puts(w, 9, k + 1, "Press ESC to cancel this process");
  draw_input_box(w, 5, k);
  wn_color(w, 14, 9);
  const LineInput answer = line_input(w, length, 6, k + 2);
  wn_close(w);
  return answer;
}
