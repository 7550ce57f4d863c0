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

void fatal_listing_error() {
  console_printf("%c%c=3h", 27, 91);
  console_printf("---- MIVO 3.0 ----\n");
  console_printf("%s\n", FatalMessage.c_str());
  dos_exit(1);
}

void fit_number(char* out, int width, uint64_t value) {
  const size_t size = static_cast<size_t>(width) + 1;
  int n = std::snprintf(out, size, "%llu", static_cast<unsigned long long>(value));
  if (n <= width) return;
  uint64_t kib = (value + 1023) / 1024;
  n = std::snprintf(out, size, "%lluK", static_cast<unsigned long long>(kib));
  if (n <= width) return;
  uint64_t mib = (value + 1024 * 1024 - 1) / (1024 * 1024);
  std::snprintf(out, size, "%lluM", static_cast<unsigned long long>(mib));
}

unsigned display_year(uint16_t date) { return ((date >> 9) + 80u) % 100u; }

void format_file_line(char* slot, const char* name, uint32_t size, uint16_t date, uint16_t time) {
  char size_text[8];
  fit_number(size_text, 7, size);
  lookup_month((date >> 5) & 0x0F);
  std::snprintf(slot, kFileLineWidth, "%-12.12s    %7s   %2u %s %02u   %2u:%02u", name, size_text,
                date & 0x1Fu, MonthName, display_year(date), (time >> 11) & 0x1Fu,
                (time >> 5) & 0x3Fu);
}

void scan_directory() {
  DosFind find;
  DosFindResult hit;
  bool have = dos_find_first(SourceSpec.c_str(), 0, &find, &hit);
  if (!have) {
    FatalMessage.format("Sorry!  I can't find any files that match '%s'", SourceSpec.c_str());
    fatal_listing_error();
  }
  int i = 0;
  while (have && i < kMaxEntries) {
    FileTable.lines[i] = FileTable.slots[i];
    format_file_line(FileTable.slots[i], hit.name, hit.size, hit.date, hit.time);
    ++i;
    if (i < kMaxEntries) have = dos_find_next(&find, &hit);
  }
  ListView.count = static_cast<int16_t>(i);
  std::qsort(FileTable.lines, static_cast<size_t>(i), sizeof FileTable.lines[0], compare_entry_names);
}
