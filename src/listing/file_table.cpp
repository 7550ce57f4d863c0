#include "listing/file_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/attributes.h"
#include "dos/exit.h"
#include "dos/find.h"
#include "dos/fixed_text.h"
#include "dos/pinned.h"
#include "screen/console.h"
#include "state/globals.h"
#include "state/paths.h"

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

bool entry_before(const FileEntry& a, const FileEntry& b) { return std::strncmp(a.name, b.name, 12) < 0; }

DosPinned file_entry_pin(int i) {
  const FileEntry& e = file_entry_looked_at(i);
  if (e.gone) return DosPinned{};
  const char* host = file_entry_host(i);
  if (*host == '\0') return DosPinned{};
  return dos_pin_found(FileEntries.folder, host, file_entry_dev(i), e.ino);
}

bool file_entry_now(int i, PathText* path) {
  return dos_pinned_current(file_entry_pin(i), path);
}

void fatal_listing_error(const char* message) {
  // Any path fits the message's buffer; one that did not would still end
  // the program, with the path alone.
  if (!FatalMessage.format(message, SourceSpec.c_str()) && !FatalMessage.assign(SourceSpec.c_str())) FatalMessage.clear();
  fatal_listing_end();
}

void fatal_listing_end() {
  console_text_mode();
  console_error_printf("---- MIVO 3.0 ----\n");
  console_error_printf("%s\n", FatalMessage.c_str());
  dos_exit(1);
}

const char* no_match_reason(const char* mask) {
  PathText folder;
  if (!folder.assign(mask)) return "no file matches";
  cut_at_last_backslash(&folder);
  // C: and C:\ are the root, which is always there.
  uint8_t attrib = 0;
  if (folder.size() > 3 && (!dos_get_attributes(folder.c_str(), &attrib) || !(attrib & kAttrDirectory)))
    return "no such folder";
  return "no file matches";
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

namespace {

// The search of the last scan, kept open while its table is the list: an
// entry is looked at (size, date, attributes, identity) only when a row
// shows it or an operation takes it, so that no key waits for a look at
// every file of a large folder.
std::optional<DosFind> ListedFind;
// The names of the table that ListedFind read; a table filled otherwise
// is taken as it stands.
std::shared_ptr<const std::string> ListedNames;
// FileEntries.dev is that of the first entry looked at.
bool DevTaken = false;

void take_look(FileEntry& e, const DosFindResult& hit) {
  // The first entry looked at gives the folder's device to the rest.
  if (!DevTaken) FileEntries.dev = hit.dev;
  DevTaken = true;
  e.other_dev = hit.dev != FileEntries.dev;
  if (e.other_dev) FileEntries.other_devs[e.host] = hit.dev;
  e.ino = hit.ino;
  e.size = hit.size;
  e.date = hit.date;
  e.time = hit.time;
  e.attrib = hit.attrib;
  e.known = true;
}

bool table_is_listed() { return ListedFind && ListedNames && FileEntries.host_names == ListedNames; }

// Reads every matching name into FileTable, in list order; no entry is
// looked at.
void read_names() {
  DosFindResult hit;
  ListedFind.reset();
  ListedNames.reset();
  ListedFind.emplace();
  bool have = dos_find_first(SourceSpec.c_str(), 0, &*ListedFind, &hit);
  FileEntries.folder = ListedFind->folder;
  FileEntries.host_names = dos_find_host_names(*ListedFind);
  FileEntries.dev = 0;
  FileEntries.other_devs.clear();
  DevTaken = false;
  ListedNames = FileEntries.host_names;
  FileTable.clear();
  // The table is made to size: growing it would hold two copies at once.
  FileTable.reserve(dos_find_count(*ListedFind));
  bool first = true;
  while (have) {
    FileEntry e;
    std::memcpy(e.name, hit.name, sizeof e.name);
    e.name[sizeof e.name - 1] = '\0';
    e.host = hit.host_at;
    // Find first has looked at its match already.
    if (first) take_look(e, hit);
    first = false;
    FileTable.push_back(e);
    have = dos_find_next_name(&*ListedFind, &hit);
  }
  // The folder is listed in host name order, which is most often the DOS
  // names' order too: then the list costs no sort at all.
  if (!std::is_sorted(FileTable.begin(), FileTable.end(), entry_before)) {
    std::sort(FileTable.begin(), FileTable.end(), entry_before);
  }
}

// Looks at entry i if it was not yet; false when it is gone since its name
// was read (it is then marked gone).
bool look_at(size_t i) {
  FileEntry& e = FileTable[i];
  if (e.known) return !e.gone;
  if (!table_is_listed()) return true;
  DosFindResult hit;
  hit.host.assign(FileEntries.host_names->c_str() + e.host);
  if (!dos_find_entry(*ListedFind, &hit)) {
    e.known = true;
    e.gone = true;
    return false;
  }
  take_look(e, hit);
  return true;
}

void count_entries() { ListView.count = static_cast<int32_t>(FileTable.size()); }

// A tag is on the host file, not on the row: what each tagged entry of the
// list was, kept while the list is read again.
struct TaggedFile {
  std::string host;
  uint64_t dev;
  uint64_t ino;
};
struct TaggedFiles {
  std::string folder;
  std::vector<TaggedFile> files;
};

TaggedFiles tagged_files() {
  TaggedFiles tagged;
  tagged.folder = FileEntries.folder;
  for (size_t i = 0; i < FileTable.size(); ++i) {
    if (!is_tagged(FileTags, static_cast<int>(i))) continue;
    // Not yet looked at: by what it is now; gone, it has no tag to keep.
    if (!look_at(i)) continue;
    const int at = static_cast<int>(i);
    tagged.files.push_back({file_entry_host(at), file_entry_dev(at), FileTable[i].ino});
  }
  return tagged;
}

// Each tag back on the entry of its file in the list read again; a file
// that is gone, or whose name now holds another file, loses its tag. The
// entries looked at are only those with a tagged file's name.
void put_tags_back(const TaggedFiles& tagged) {
  FileTags = {};
  int32_t count = 0;
  if (!tagged.files.empty() && tagged.folder == FileEntries.folder) {
    std::unordered_map<std::string_view, const TaggedFile*> by_host;
    by_host.reserve(tagged.files.size());
    for (const TaggedFile& f : tagged.files) by_host.emplace(f.host, &f);
    for (size_t i = 0; i < FileTable.size() && count < static_cast<int32_t>(tagged.files.size()); ++i) {
      const int at = static_cast<int>(i);
      auto found = by_host.find(file_entry_host(at));
      if (found == by_host.end() || !look_at(i)) continue;
      const TaggedFile& f = *found->second;
      if (file_entry_dev(at) != f.dev || FileTable[i].ino != f.ino) continue;
      FileTags.flags[at] = 1;
      ++count;
    }
  }
  ShellState.tagged_count = count;
}

// Entry i left the list: the tags after it move up with their entries.
void drop_entry_tag(size_t i) {
  if (is_tagged(FileTags, static_cast<int>(i)) && ShellState.tagged_count > 0) --ShellState.tagged_count;
  FileTags.flags.erase(static_cast<int>(i));
}

// The page that the view shows, and the bar's entry, are looked at before
// the list is drawn; a file gone by then leaves the list, which nothing has
// taken an index of yet.
void read_first_page() {
  TaggedFiles tagged = tagged_files();
  read_names();
  put_tags_back(tagged);
  count_entries();
  keep_bar_on_an_entry();
  for (;;) {
    size_t top = ListView.top < 0 ? 0 : static_cast<size_t>(ListView.top);
    size_t gone = FileTable.size();
    for (size_t i = top; i < FileTable.size() && i < top + kListRows; ++i) {
      if (!look_at(i)) {
        gone = i;
        break;
      }
    }
    if (gone == FileTable.size()) break;
    FileTable.erase(FileTable.begin() + static_cast<std::ptrdiff_t>(gone));
    drop_entry_tag(gone);
    count_entries();
    keep_bar_on_an_entry();
  }
}

}  // namespace

const FileEntry& file_entry_looked_at(int i) {
  if (i >= 0 && static_cast<size_t>(i) < FileTable.size()) (void)look_at(static_cast<size_t>(i));
  return file_entry(i);
}

void scan_directory() { read_first_page(); }

void keep_bar_on_an_entry() {
  if (ListView.selected >= 0 && ListView.selected < ListView.count) return;
  // An empty list: the bar waits on the first row for entries to come.
  if (ListView.count == 0) {
    ListView.selected = 0;
    ListView.top = 0;
    ListView.bar_row = kListFirstRow;
    return;
  }
  // Files went while the list was away: the last one, on the last page.
  ListView.selected = ListView.count - 1;
  ListView.top = ListView.count > kListRows ? ListView.count - kListRows : 0;
  ListView.bar_row = kListFirstRow + ListView.selected - ListView.top;
}
