/*
 * Searches archives for members whose names match a DOS wildcard, once for the file list on the
 * screen and once for the command line. Both ways pass the typed text through member_pattern, then
 * run look_into on one archive after another; it walks the members with take_match as callback and
 * appends to a FoundMembers. A match names its archive by index, so both vectors may grow but must
 * not be reordered. On the screen the matches are shown after the search through a MatchView that
 * run_match_list moves about, while the command line prints them archive by archive.
 */
#include "archiver/find_members.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "archiver/archive_steps.h"
#include "dos/attributes.h"
#include "dos/find.h"
#include "dos/fixed_text.h"
#include "dos/names.h"
#include "dos/paths.h"
#include "listing/archive_reader.h"
#include "listing/directory_screen.h"
#include "listing/file_table.h"
#include "screen/cp437.h"
#include "screen/key_codes.h"
#include "screen/keyboard.h"
#include "screen/line_input.h"
#include "screen/video.h"
#include "screen/window.h"
#include "state/paths.h"

namespace {

constexpr int kEnter = 13;
constexpr int kEsc = 27;
constexpr int kBottomRow = 24;
constexpr int kTextCol = 7;
constexpr int kLineWidth = 64;
constexpr int kBarAttr = 0x4B;

// ------------------------------------------------------------ the search

struct Search {
  // Must be upper-case already: member_matches folds the stored name but not the pattern.
  const char* pattern;
  FoundMembers* into;
  // The index the archive will get if it is kept, which is not yet in the vector while the walk
  // runs.
  int32_t archive;
  bool any = false;
};

// True is returned after a match as well as after a miss, so the walk goes on and one archive can
// give several matches.
bool take_match(void* context, const MemberEntry& member) {
  auto* s = static_cast<Search*>(context);
  if (!member_matches(s->pattern, member.name)) return true;
  s->into->found.push_back({s->archive, member});
  s->any = true;
  return true;
}

// The archive's matching members appended, and the archive when one
// matched.
ArchiveOpen look_into(const char* dos_path, const char* pattern, FoundMembers* into, ArchiveCheck* check) {
  PathText path;
  // The copy is made before the walk: failing afterwards would leave matches whose index has no
  // archive.
  if (!path.assign(dos_path)) return ArchiveOpen::kCannotOpen;
  // With two archives kept so far, the matches get index 2 and the push after the walk fills
  // archives[2]. If nothing matches there is no push, and the next archive tries index 2 again.
  Search s{pattern, into, static_cast<int32_t>(into->archives.size())};
  const ArchiveOpen opened = walk_archive_file(dos_path, take_match, &s, check);
  // Depends on s.any and not on the result of the walk, so matches taken before some trouble still
  // have their archive.
  if (s.any) into->archives.push_back(path);
  return opened;
}

// ------------------------------------------------------------ the prompt

LineInput ask_pattern(bool tagged) {
  const char* title = tagged ? " Find Members in the TAGGED Archives " : " Find Members in the Listed Archives ";
  return ask_in_prompt_window(title, "Enter the filename or wildcard (CPKERM.*)", "of the members to find.", 12);
}

// ------------------------------------------------------------ progress

// The bottom row while the archives are looked into.
void show_progress(int done, int total, const char* name, size_t found) {
  // Larger than the 80 columns; snprintf cuts what does not fit and the last loop stops at the
  // row's end. The name is padded and cut to 12 so that the text after it stays in place.
  char text[96];
  std::snprintf(text, sizeof text, " Looking into %d of %d: %-12.12s   %zu found so far    ESC--Stop", done, total, name,
                found);
  for (int c = 0; c < 80; ++c) video_put(kBottomRow, c, ' ', 0x1E);
  for (int c = 0; text[c] != '\0' && c < 80; ++c) video_put(kBottomRow, c, static_cast<uint8_t>(text[c]), 0x1E);
}

// ------------------------------------------------------------ the match list

struct MatchView {
  // Borrowed, like the pattern: both must outlive the view. In find_members they are locals that
  // live until the list is left.
  const FoundMembers* found;
  const char* pattern;
  bool stopped;  // the search was stopped: what was found by then
  // move_to keeps top <= selected < top + kListRows, which draw_match relies on to find a row
  // inside the list.
  int32_t selected = 0;
  int32_t top = 0;
};

int32_t match_count(const MatchView& v) { return static_cast<int32_t>(v.found->found.size()); }

// "%-12s   %-12s   %7s   %2u %s %02u   %2u:%02u": archive, member,
// length, date and time.
void format_match(char (&line)[kLineWidth + 1], const FoundMembers& f, const FoundMember& m) {
  // Seven characters for the Length column and the terminating zero.
  char length[8];
  fit_number(length, 7, m.member.unpacked);
  LineWriter w{line};
  w.left(path_file_name(f.archives[static_cast<size_t>(m.archive)].c_str()), 12);
  w.blanks(3);
  w.left(m.member.name, 12);
  w.blanks(3);
  w.right(length, 7);
  w.blanks(3);
  write_date_and_time(w, m.member.date, m.member.time);
}

// Entry i must be on the page now shown. The blanks go first, from one column left of the text, so
// that the bar has a margin and nothing of an earlier, longer row remains.
void draw_match(const MatchView& v, int32_t i) {
  const int row = kListFirstRow + (i - v.top);
  char line[kLineWidth + 1];
  format_match(line, *v.found, v.found->found[static_cast<size_t>(i)]);
  const int attr = i == v.selected ? kBarAttr : 0x03;
  wn_putsa(MainWindow, row, kTextCol - 1, std::string(kLineWidth + 1, ' ').c_str(), attr);
  wn_putsa(MainWindow, row, kTextCol, line, attr);
}

// Goes over the rows and not over the matches, so that rows past the last match are blanked too.
void draw_match_page(const MatchView& v) {
  const std::string blank(kLineWidth + 1, ' ');
  for (int row = kListFirstRow; row <= kListLastRow; ++row) {
    const int32_t i = v.top + (row - kListFirstRow);
    if (i < match_count(v))
      draw_match(v, i);
    else
      wn_putsa(MainWindow, row, kTextCol - 1, blank.c_str(), 0x03);
  }
}

// Repaints the whole screen from the view alone, so it serves at the start and again after an
// opened archive has drawn over it.
void draw_match_screen(const MatchView& v) {
  draw_list_frame(0x01, 0x17);
  wn_color(MainWindow, 0x0B, 0x00);
  const char* title = v.stopped ? "MEMBERS FOUND BEFORE THE SEARCH STOPPED" : "MEMBERS FOUND IN ARCHIVES";
  // Centred in 78 columns: the 25 characters of the usual title start at column (78 - 25) / 2 =
  // 26.
  wn_puts(MainWindow, 0, (78 - static_cast<int>(std::strlen(title))) / 2, title);
  wn_color(MainWindow, 0x07, 0x00);
  wn_puts(MainWindow, 1, 0, "Find:");
  wn_puts(MainWindow, 1, 57, "QTY FOUND:");
  wn_color(MainWindow, 0x0B, 0x00);
  wn_puts(MainWindow, 1, 6, v.pattern);
  // At most 36 columns from column 20, so the path ends at 55 and leaves a blank before QTY FOUND
  // at 57.
  wn_puts(MainWindow, 1, 20, header_path(ListDir.c_str(), 57 - 21).c_str());
  char count[12];
  std::snprintf(count, sizeof count, "%-3d", match_count(v));
  wn_puts(MainWindow, 1, 68, count);
  wn_puts(MainWindow, 3, 9, "Archive        Member          Length      Date      Time");
  wn_puts(MainWindow, 4, 7, "============   ============   =======   =========   =====");

  // The keys of this list where the legend is (the frame left BlankLine
  // at 80 blanks).
  wn_color(MainWindow, 0x1E, 0x00);
  wn_puts(MainWindow, 23, -1, BlankLine.c_str());
  wn_puts(MainWindow, 23, 1, "\x18\x19 PgUp PgDn Home End--");
  wn_puts(MainWindow, 23, 36, "ENTER--");
  wn_puts(MainWindow, 23, 68, "ESC--");
  // The words stand where the key labels end: 23 characters from column 1 put the first at 24,
  // ENTER-- from 36 puts the next at 43. A changed label moves its word.
  wn_color(MainWindow, 0x17, 0x00);
  wn_puts(MainWindow, 23, 24, "Move,");
  wn_puts(MainWindow, 23, 43, "Open the archive,");
  wn_puts(MainWindow, 23, 73, "Back");
  draw_match_page(v);
}

// The bar to entry i, the page scrolled so that it shows.
void move_to(MatchView* v, int32_t i) {
  const int32_t n = match_count(*v);
  // The upper limit is applied before the lower one, so that an empty list gives 0 and not -1.
  // Callers may therefore pass any step past either end.
  if (i >= n) i = n - 1;
  if (i < 0) i = 0;
  const int32_t old_top = v->top;
  const int32_t old = v->selected;
  v->selected = i;
  if (i < v->top) v->top = i;
  // Scrolls just far enough to put entry i on the last row. With 18 rows, End in a list of 40
  // gives i = 39 and top = 22.
  if (i >= v->top + kListRows) v->top = i - kListRows + 1;
  if (v->top != old_top) {
    draw_match_page(*v);
  } else if (old != i) {
    // selected has its new value by now, so this paints the old row plain and the next call paints
    // the bar. An unscrolled page needs no more than these two rows.
    draw_match(*v, old);
    draw_match(*v, i);
  }
}

// Runs the match list until Esc; true when an archive was opened.
bool run_match_list(MatchView* v, const FindActions& actions) {
  bool opened = false;
  draw_match_screen(*v);
  for (;;) {
    int key = read_key();
    if (key == kEsc) return opened;
    if (key == kEnter) {
      // Reads the selected entry unchecked: the list must not be empty, which find_members sees to
      // before it comes here.
      const FoundMember& m = v->found->found[static_cast<size_t>(v->selected)];
      // position counts from 1 and the action wants an index from 0: the second member is passed
      // as 1.
      actions.open(v->found->archives[static_cast<size_t>(m.archive)].c_str(), m.member.position - 1);
      opened = true;
      draw_match_screen(*v);
      continue;
    }
    // A zero announces an extended key whose scan code is the next read; other plain keys are
    // ignored.
    if (key != 0) continue;
    switch (read_key()) {
      case kScanUp: move_to(v, v->selected - 1); break;
      case kScanDown: move_to(v, v->selected + 1); break;
      case kScanPgUp: move_to(v, v->selected - (kListRows - 1)); break;
      case kScanPgDn: move_to(v, v->selected + (kListRows - 1)); break;
      case kScanHome: move_to(v, 0); break;
      case kScanEnd:
      case kScanF8: move_to(v, match_count(*v) - 1); break;
      case kScanAltX: actions.quit();
      default: break;
    }
  }
}

// ------------------------------------------------------------ the command line

// A stored name for a terminal of today: code page 437 as UTF-8, control
// bytes as \xHH.
std::string shown_name(const char* name) {
  std::string out;
  for (const char* c = name; *c != '\0'; ++c) {
    const auto b = static_cast<uint8_t>(*c);
    char32_t u = b < 0x80 ? b : cp437_to_unicode(b);
    if (dos_is_control(*c)) {
      char hex[5];
      // Backslash, x, two digits and the terminating zero make the five bytes of hex.
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      // Two bytes of UTF-8: 0x82 is U+00E9, which gives C3 A9.
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      // Three bytes: 0xC4 is the line character U+2500, which gives E2 94 80. The code page has no
      // character that needs four.
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// What the walk found wrong, on standard error: the matches still stand.
void say_damage(const std::string& host, const ArchiveCheck& check) {
  const long long at = static_cast<long long>(check.offset);
  if (check.fault == ArchiveFault::kMemberCutShort)
    std::fprintf(stderr, "mivo: %s: damaged: member %d (%s) is cut short\n", host.c_str(),
                 static_cast<int>(check.cut_member), shown_name(check.cut_name).c_str());
  else if (check.fault == ArchiveFault::kHeaderCutShort)
    std::fprintf(stderr, "mivo: %s: damaged: the header at offset %lld is cut short\n", host.c_str(), at);
  else if (check.fault == ArchiveFault::kNoHeader)
    std::fprintf(stderr, "mivo: %s: damaged: no member header at offset %lld; nothing after it was searched\n",
                 host.c_str(), at);
}

// from is the number of matches before this archive was searched, so earlier archives are not
// printed twice.
void print_matches(const std::string& host, const FoundMembers& f, size_t from) {
  for (size_t i = from; i < f.found.size(); ++i) {
    const MemberEntry& m = f.found[i].member;
    // DOS packs the date as year since 1980, month and day in 7, 4 and 5 bits, and the time as
    // hour, minute and half seconds in 5, 6 and 5. Date 0x1065 is 8, 3, 5, printed 1988-03-05;
    // time 0x6440 is 12:34.
    std::printf("%s\t%s\t%u\t%04u-%02u-%02u %02u:%02u\n", host.c_str(), shown_name(m.name).c_str(), m.unpacked,
                (m.date >> 9) + 1980u, (m.date >> 5) & 0x0Fu, m.date & 0x1Fu, m.time >> 11, (m.time >> 5) & 0x3Fu);
  }
}

// One archive named on the command line; false when it cannot be read.
bool find_in_named_file(const char* host, const char* dos, const char* pattern, FoundMembers* f) {
  const size_t from = f->found.size();
  ArchiveCheck check;
  const ArchiveOpen opened = look_into(dos, pattern, f, &check);
  if (opened == ArchiveOpen::kCannotOpen) {
    std::fprintf(stderr, "mivo: %s: cannot be read\n", host);
    return false;
  }
  // Said but not counted as a failure: the function still returns true, so this file alone does
  // not make the exit status 2.
  if (opened == ArchiveOpen::kNoArchive) std::fprintf(stderr, "mivo: %s: not an archive\n", host);
  print_matches(host, *f, from);
  say_damage(host, check);
  return true;
}

// The archives of a host folder (its files that hold one, whatever their
// names); false when it cannot be read.
bool find_in_folder(const std::string& host, const char* dos, const char* pattern, FoundMembers* f) {
  PathText every_file;
  if (!join_path(&every_file, dos, "*.*")) return false;
  DosFind find;
  DosFindResult hit;
  for (bool more = dos_find_first(every_file.c_str(), 0, &find, &hit); more; more = dos_find_next(&find, &hit)) {
    PathText path;
    if (!join_path(&path, dos, hit.name)) continue;
    const size_t from = f->found.size();
    ArchiveCheck check;
    // The host's own spelling is printed, with a slash added unless the folder was given with one.
    // host must not be empty, since back() needs a character.
    const std::string file = host + (host.back() == '/' ? "" : "/") + hit.host;
    // A folder may hold files of all kinds, so those that are not read as archives are passed over
    // without a message.
    if (look_into(path.c_str(), pattern, f, &check) != ArchiveOpen::kRead) continue;
    print_matches(file, *f, from);
    say_damage(file, check);
  }
  return true;
}

}  // namespace

// The pattern may have been written to even when the answer is false, so use it only after true.
bool member_pattern(const char* typed, FixedText<13>* pattern) {
  if (!pattern->assign(typed) || pattern->empty() || std::strpbrk(typed, "\\/:") != nullptr) return false;
  dos_upper_text(pattern->data());
  const char* dot = std::strchr(pattern->c_str(), '.');
  // The base is what stands before the first dot, or everything without one. CPKERM.* has 6 and 1
  // characters; .TXT fails with a base of 0, A.TEXT with an extension of 4, A.B.C by its second
  // dot.
  const size_t base = dot ? static_cast<size_t>(dot - pattern->c_str()) : pattern->size();
  return base >= 1 && base <= 8 && (dot == nullptr || (std::strchr(dot + 1, '.') == nullptr && std::strlen(dot + 1) <= 3));
}

// Works on an upper-case copy of at most 12 characters, so the stored spelling stays as it is for
// the list and the printout.
bool member_matches(const char* pattern, const char* name) {
  char upper[13];
  const size_t n = strnlen(name, 12);
  std::memcpy(upper, name, n);
  upper[n] = '\0';
  dos_upper_text(upper);
  return dos_name_matches(pattern, upper);
}

// The details in check are dropped here; the command line calls look_into itself to report them.
bool find_in_archive(const char* dos_path, const char* pattern, FoundMembers* into) {
  ArchiveCheck check;
  return look_into(dos_path, pattern, into, &check) == ArchiveOpen::kRead;
}

bool find_members(TagTable& tags, const FindActions& actions) {
  const bool tagged = ShellState.tagged_count > 0;
  const LineInput answer = ask_pattern(tagged);
  if (answer.escaped || answer.text[0] == '\0') return false;
  FixedText<13> pattern;
  if (!member_pattern(answer.text, &pattern)) {
    show_error(" * NOT A FILENAME OR WILDCARD * ");
    return false;
  }

  // Gathered before the search so that the progress row can show the total.
  std::vector<int> chosen;
  for (int i = 0; i < ListView.count; ++i)
    if (!tagged || is_tagged(tags, i)) chosen.push_back(i);
  // The legend's row shows the progress and is drawn again after.
  WindowHandle kept = wn_saveregion(kVideoPage, kBottomRow - 1, 0, 78, 0);
  FoundMembers found;
  bool stopped = false;
  for (size_t k = 0; k < chosen.size(); ++k) {
    // Asked between archives: one that was begun is finished, and the matches so far are kept.
    if (esc_typed()) {
      stopped = true;
      break;
    }
    PathText path;
    if (!file_entry_now(chosen[k], &path)) continue;  // gone since it was listed
    show_progress(static_cast<int>(k + 1), static_cast<int>(chosen.size()), file_entry(chosen[k]).name,
                  found.found.size());
    find_in_archive(path.c_str(), pattern.c_str(), &found);
  }
  if (kept != 0) wn_restore(kept);

  if (found.found.empty()) {
    // If the message with the pattern cannot be formatted into the text, a fixed one without it is
    // shown.
    FixedText<64> text;
    show_error(text.format(stopped ? " * STOPPED: NO MEMBER MATCHED %s SO FAR * " : " * NO MEMBER MATCHES %s * ",
                           pattern.c_str())
                   ? text.c_str()
                   : " * NO MEMBER MATCHES * ");
    return false;
  }
  MatchView view{&found, pattern.c_str(), stopped};
  const bool opened = run_match_list(&view, actions);
  if (!opened) draw_directory_screen(tags);
  return opened;
}

int find_members_main(int argc, char** argv) {
  // argv[0] is the pattern here, not the program's name, so fewer than two arguments means that no
  // path was given.
  if (argc < 2) {
    std::fputs("Usage: mivo --find PATTERN PATH...\n", stderr);
    return 2;
  }
  FixedText<13> pattern;
  if (!member_pattern(argv[0], &pattern)) {
    std::fprintf(stderr, "mivo: %s: not a DOS filename or wildcard (NAME.EXT, * and ?)\n", argv[0]);
    return 2;
  }
  // Shared by all paths, so that the exit status can tell whether anything matched in any of them.
  FoundMembers found;
  bool all_read = true;
  for (int i = 1; i < argc; ++i) {
    PathText dos;
    DosHostPathError why = DosHostPathError::kNone;
    if (!dos_host_exists(argv[i]) || !dos_from_host_path(argv[i], &dos, &why)) {
      std::fprintf(stderr, "mivo: %s: %s\n", argv[i],
                   !dos_host_exists(argv[i]) ? "no such file or folder"
                   : why == DosHostPathError::kNoDrive ? "not a path on any drive (see MIVO_DRIVES)"
                                                      : "no DOS path for it");
      all_read = false;
      continue;
    }
    // When the attributes cannot be had the path is treated as a file, and the search itself then
    // reports what is wrong.
    uint8_t attrib = 0;
    const bool folder = dos_get_attributes(dos.c_str(), &attrib) && (attrib & kAttrDirectory) != 0;
    // all_read stands last on purpose of order: put first, a false value would short-circuit the
    // && and the remaining paths would not be searched.
    all_read = (folder ? find_in_folder(argv[i], dos.c_str(), pattern.c_str(), &found)
                       : find_in_named_file(argv[i], dos.c_str(), pattern.c_str(), &found)) &&
               all_read;
  }
  std::fflush(stdout);
  // A path that failed outranks matches found elsewhere.
  if (!all_read) return 2;
  return found.found.empty() ? 1 : 0;
}
