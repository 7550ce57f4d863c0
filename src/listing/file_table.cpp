#include "listing/file_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/dos.h"
#include "screen/console.h"
#include "state/globals.h"

const char MonthTable[48] = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec";
char MonthName[4];
FixedText<160> FatalMessage;
bool MoreFiles = false;

void lookup_month(int month) {
  if (month < 1 || month > 12) {
    std::memcpy(MonthName, "???", 4);
    return;
  }
  std::memcpy(MonthName, MonthTable + 4 * (month - 1), 3);
  MonthName[3] = '\0';
}

int compare_entry_names(const void* a, const void* b) {
  const char* x = *static_cast<char* const*>(a);
  const char* y = *static_cast<char* const*>(b);
  return std::strncmp(x, y, 12);
}

namespace {

bool lines_in_order(int count) {
  for (int i = 1; i < count; ++i)
    if (compare_entry_names(&FileTable.lines[i - 1], &FileTable.lines[i]) > 0) return false;
  return true;
}

void record_entry(FileEntry& e, const DosFindResult& hit) {
  std::memcpy(e.name, hit.name, sizeof e.name);
  e.host = hit.host;
  e.dev = hit.dev;
  e.ino = hit.ino;
  e.size = hit.size;
  e.date = hit.date;
  e.time = hit.time;
  e.attrib = hit.attrib;
}

}  // namespace

DosPinned file_entry_pin(int i) {
  const FileEntry& e = file_entry(i);
  if (e.host.empty()) return DosPinned{};
  return dos_pin_found(FileEntries.folder, e.host, e.dev, e.ino);
}

bool file_entry_now(int i, PathText* path) {
  char now[kDosPathMax];
  return dos_pinned_current(file_entry_pin(i), now, sizeof now) && path->assign(now);
}

void fatal_listing_error(const char* message) {
  // Any path fits the message's buffer; one that did not would still end
  // the program, with the path alone.
  if (!FatalMessage.format(message, SourceSpec.c_str()) && !FatalMessage.assign(SourceSpec.c_str())) FatalMessage.clear();
  console_text_mode();
  console_printf("---- MIVO 3.0 ----\n");
  console_printf("%s\n", FatalMessage.c_str());
  dos_exit(1);
}

void fit_number(char* out, int width, uint64_t value) {
  // MiB that do not fit either (from about 9.5 TiB in seven columns) go on
  // to GiB and beyond rather than lose their leading digits.
  const char suffixes[] = {'\0', 'K', 'M', 'G', 'T', 'P', 'E'};
  char digits[21];
  uint64_t unit = 1;
  for (int i = 0;; ++i, unit *= 1024) {
    uint64_t scaled = value / unit + (value % unit != 0 ? 1 : 0);  // rounded up
    int n = decimal_text(scaled, digits);
    int suffix = i == 0 ? 0 : 1;
    if (n + suffix <= width || i == 6) {
      int keep = n + suffix <= width ? n : width - suffix;  // never past the field
      std::memcpy(out, digits, static_cast<size_t>(keep));
      out[keep] = suffixes[i];
      out[keep + suffix] = '\0';
      return;
    }
  }
}

unsigned display_year(uint16_t date) { return ((date >> 9) + 80u) % 100u; }

void format_file_line(char (&slot)[kFileLineWidth], const char* name, uint64_t size, uint16_t date, uint16_t time) {
  char size_text[8];
  fit_number(size_text, 7, size);
  // "%-12.12s    %7s   %2u %s %02u   %2u:%02u"
  LineWriter w{slot};
  w.left(name, 12);
  w.blanks(4);
  w.right(size_text, 7);
  w.blanks(3);
  write_date_and_time(w, date, time);
}

void write_date_and_time(LineWriter& w, uint16_t date, uint16_t time) {
  lookup_month((date >> 5) & 0x0F);
  w.two_digits(date & 0x1Fu, ' ');
  w.put(' ');
  w.left(MonthName, 3);
  w.put(' ');
  w.two_digits(display_year(date), '0');
  w.blanks(3);
  w.two_digits((time >> 11) & 0x1Fu, ' ');
  w.put(':');
  w.two_digits((time >> 5) & 0x3Fu, '0');
  w.end();
}

void scan_directory() {
  DosFind find;
  DosFindResult hit;
  bool have = dos_find_first(SourceSpec.c_str(), 0, &find, &hit);
  if (!have) {
    fatal_listing_error("Sorry!  I can't find any files that match '%s'");
  }
  FileEntries.folder = find.folder;
  int i = 0;
  while (have && i < kMaxEntries) {
    FileTable.lines[i] = FileTable.slots[i];
    format_file_line(FileTable.slots[i], hit.name, hit.size, hit.date, hit.time);
    record_entry(FileEntries.entries[i], hit);
    ++i;
    have = dos_find_next(&find, i < kMaxEntries ? &hit : nullptr);
  }
  MoreFiles = have;
  ListView.count = static_cast<int16_t>(i);
  // The folder is listed in host name order, which is most often the DOS
  // names' order too: the sort then costs a third of the scan for nothing.
  if (!lines_in_order(i)) {
    std::qsort(FileTable.lines, static_cast<size_t>(i), sizeof FileTable.lines[0], compare_entry_names);
  }
  keep_bar_on_an_entry();
}

void keep_bar_on_an_entry() {
  if (ListView.selected >= 0 && ListView.selected < ListView.count) return;
  // Files went while the list was away: the last one, on the last page.
  ListView.selected = static_cast<int16_t>(ListView.count - 1);
  ListView.top = static_cast<int16_t>(ListView.count > kListRows ? ListView.count - kListRows : 0);
  ListView.bar_row = static_cast<int16_t>(kListFirstRow + ListView.selected - ListView.top);
}
