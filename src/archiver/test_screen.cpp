/*
 * Tests the tagged archives of the file list, or the highlighted one when none is tagged, and
 * shows the verdicts on a scrolling screen. test_listed_archives gathers the list indexes,
 * test_entry turns each into a Tested, and show_verdicts wraps these into lines and handles the
 * keys. An Esc between two archives ends the testing early, but the verdicts so far are still
 * shown. The directory screen is drawn again at the end.
 */
#include "archiver/test_screen.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "archiver/test_archives.h"
#include "dos/files.h"
#include "dos/pinned.h"
#include "listing/directory_screen.h"
#include "listing/file_table.h"
#include "screen/keyboard.h"
#include "screen/window.h"

namespace {

// The 12-character name field and three blanks of verdict_lines; 63 columns are then left for the
// verdict.
constexpr int kVerdictColumn = 15;
constexpr int kVerdictWidth = 78 - kVerdictColumn;

struct Tested {
  std::string name;
  std::string verdict;
  bool whole;
};

void bottom_row(const char* text, int attr) {
  wn_color(MainWindow, attr, 0x00);
  wn_puts(MainWindow, 23, -1, BlankLine.c_str());
  wn_puts(MainWindow, 23, 0, text);
}

Tested test_entry(int i) {
  Tested t{file_entry(i).name, "", false};
  // Opened through the pin taken when the folder was listed, not by name, so another file that has
  // since taken the name is not tested in its place.
  int handle = dos_open_pinned(file_entry_pin(i));
  if (handle < 0) {
    t.verdict = "gone or changed since it was listed, not tested";
    return t;
  }
  ArcVerdict v = test_archive_handle(handle);
  dos_close(handle);
  char text[200];
  t.verdict = arc_verdict_text(v, text, sizeof text);
  t.whole = v.kind == ArcVerdictKind::kWhole;
  return t;
}

// The screen's lines: the name and the verdict, a long verdict going on
// under itself, broken at blanks.
std::vector<std::string> verdict_lines(const std::vector<Tested>& tested) {
  std::vector<std::string> lines;
  for (const Tested& t : tested) {
    std::string rest = t.verdict;
    bool first = true;
    // Runs at least once, so even an empty verdict keeps the line with its archive's name.
    do {
      size_t cut = rest.size();
      if (cut > static_cast<size_t>(kVerdictWidth)) {
        // The search starts at index 63, so a blank just after a full line counts as a break. A
        // verdict of 70 characters whose last such blank is at 60 gives a line of 60 and leaves 9.
        // With no usable blank, the text is cut at 63.
        cut = rest.rfind(' ', kVerdictWidth);
        if (cut == std::string::npos || cut == 0) cut = kVerdictWidth;
      }
      char line[81];
      std::snprintf(line, sizeof line, "%-12s   %s", first ? t.name.c_str() : "", rest.substr(0, cut).c_str());
      lines.push_back(line);
      // The blank at a break is dropped; after a cut inside a word nothing is lost.
      rest = cut < rest.size() ? rest.substr(rest[cut] == ' ' ? cut + 1 : cut) : "";
      first = false;
    } while (!rest.empty());
  }
  return lines;
}

void draw_verdicts(const std::vector<std::string>& lines, int top, int whole, int tested, int asked) {
  draw_list_frame(0x01, 0x17);
  wn_color(MainWindow, 0x0B, 0x00);
  wn_puts(MainWindow, 0, 31, "TEST OF ARCHIVES");
  wn_color(MainWindow, 0x07, 0x00);
  wn_puts(MainWindow, 1, 0, "Current Drive:");
  wn_puts(MainWindow, 1, 57, "WHOLE:");
  wn_color(MainWindow, 0x0B, 0x00);
  // The path is limited to 42 columns, which ends it before "WHOLE:" at column 57.
  wn_puts(MainWindow, 1, 15, header_path(SourceSpec.c_str(), 57 - 15).c_str());
  char count[64];
  std::snprintf(count, sizeof count, "%d of %d", whole, tested);
  wn_puts(MainWindow, 1, 64, count);
  if (tested < asked) {
    std::snprintf(count, sizeof count, "STOPPED: %d of %d tested", tested, asked);
    wn_putsa(MainWindow, 3, 46, count, 0x0E);
  }
  wn_puts(MainWindow, 3, 1, "  Archive     Verdict");
  wn_puts(MainWindow, 4, 1, "============   =======");
  wn_color(MainWindow, 0x03, 0x00);
  for (int row = kListFirstRow; row <= kListLastRow; ++row) {
    // Rows beyond the last line stay as the frame drew them.
    size_t i = static_cast<size_t>(top + row - kListFirstRow);
    if (i < lines.size()) wn_puts(MainWindow, row, 1, lines[i].c_str());
  }
  wn_color(MainWindow, 0x1E, 0x00);
  wn_puts(MainWindow, 23, -1, BlankLine.c_str());
  wn_puts(MainWindow, 23, 0, "\x18\x19--");
  wn_puts(MainWindow, 23, 15, "PgUp, PgDn--");
  wn_puts(MainWindow, 23, 35, "Home, End--");
  wn_puts(MainWindow, 23, 67, "ESC--");
  wn_color(MainWindow, 0x17, 0x00);
  wn_puts(MainWindow, 23, 4, "Scroll,");
  wn_puts(MainWindow, 23, 27, "Page,");
  wn_puts(MainWindow, 23, 46, "Top, Bottom,");
  wn_puts(MainWindow, 23, 72, "Back");
}

// Scrolls the verdicts until Esc or Enter.
void show_verdicts(const std::vector<Tested>& tested, int asked) {
  const std::vector<std::string> lines = verdict_lines(tested);
  const int whole = static_cast<int>(std::count_if(tested.begin(), tested.end(), [](const Tested& t) { return t.whole; }));
  // Counts screen lines, not archives, since a verdict may take several. With 25 lines and 18 rows
  // the last top is 7; a list that fits gives 0 and cannot scroll.
  const int last_top = std::max(0, static_cast<int>(lines.size()) - kListRows);
  int top = 0;
  for (;;) {
    draw_verdicts(lines, top, whole, static_cast<int>(tested.size()), asked);
    int key = read_key();
    if (key == kKeyEsc || key == kKeyEnter) return;
    // A zero announces an extended key, whose scan code is the next read; other plain keys are
    // ignored.
    if (key != 0) continue;
    switch (read_key()) {
      case kScanUp: top = std::max(0, top - 1); break;
      case kScanDown: top = std::min(last_top, top + 1); break;
      case kScanPgUp: top = std::max(0, top - kListRows); break;
      case kScanPgDn: top = std::min(last_top, top + kListRows); break;
      case kScanHome: top = 0; break;
      case kScanEnd: top = last_top; break;
      default: break;
    }
  }
}

}  // namespace

void test_listed_archives(TagTable& tags) {
  std::vector<int> asked;
  // The indexes are collected before any testing, so the progress line and the "STOPPED" count
  // know the full number. An empty list asks for nothing and shows 0 of 0.
  if (ShellState.tagged_count > 0) {
    for (int i = 0; i < ListView.count; ++i) {
      if (is_tagged(tags, i)) asked.push_back(i);
    }
  } else if (ListView.count > 0) {
    asked.push_back(ListView.selected);
  }
  std::vector<Tested> tested;
  for (size_t n = 0; n < asked.size(); ++n) {
    // The first archive is always tested: Esc there is a key typed ahead.
    if (n > 0 && esc_typed()) break;
    char progress[81];
    std::snprintf(progress, sizeof progress, " Testing %zu of %zu: %s", n + 1, asked.size(),
                  file_entry(asked[n]).name);
    bottom_row(progress, 0x1E);
    wn_putsa(MainWindow, 23, 67, "ESC--", 0x1E);
    wn_putsa(MainWindow, 23, 72, "Stop", 0x17);
    tested.push_back(test_entry(asked[n]));
  }
  show_verdicts(tested, static_cast<int>(asked.size()));
  draw_directory_screen(tags);
}
