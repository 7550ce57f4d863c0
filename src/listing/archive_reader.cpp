#include "listing/archive_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "arc/arc.h"
#include "dos/dos.h"
#include "listing/file_table.h"
#include "screen/console.h"
#include "state/globals.h"

ArchiveSummaryFields ArchiveSummary;

namespace {

const char* method_name(int method) {
  switch (method) {
    case 1:
    case 2:
      return "None    ";
    case 3:
      return "Packed  ";
    case 4:
      return "Squeezed";
    case 5:
    case 6:
    case 7:
      return "crunched";
    case 8:
      return "Crunched";
    case 9:
      return "Squashed";
    default:
      return "        ";
  }
}

// Closes the archive on every way out, the fatal ends included, so that a
// program that catches the end (tests, the fuzzer) keeps no handle open.
struct OpenArchive {
  int handle;
  ~OpenArchive() { close(); }
  void close() {
    if (handle >= 0) dos_close(handle);
    handle = -1;
  }
};

// Names compared as DOS compares them: a to z as A to Z.
int compare_names(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = dos_upper(static_cast<unsigned char>(*a));
    int y = dos_upper(static_cast<unsigned char>(*b));
    if (x != y) return x < y ? -1 : 1;
    if (x == '\0') return 0;
  }
}

struct WalkState {
  int n = 0;
  uint64_t packed_sum = 0;
  uint64_t unpacked_sum = 0;
  bool more = false;
  char names[kMaxEntries][sizeof ArcHeader::name];  // as stored, of the listed members
  int by_name[kMaxEntries];                         // the listed members in name order, once sorted
  bool sorted = false;

  void sort_by_name() {
    if (sorted) return;
    for (int i = 0; i < n; ++i) by_name[i] = i;
    std::stable_sort(by_name, by_name + n, [this](int a, int b) { return compare_names(names[a], names[b]) < 0; });
    sorted = true;
  }
  // Every listed member called like a member past the list shares its name.
  void mark_shared_with(const char* name) {
    sort_by_name();
    auto below = [this](int i, const char* key) { return compare_names(names[i], key) < 0; };
    for (const int* i = std::lower_bound(by_name, by_name + n, name, below);
         i < by_name + n && compare_names(names[*i], name) == 0; ++i)
      MemberPlaces[*i].shared_name = true;
  }
  // Members called alike stand side by side in name order.
  void mark_shared_names() {
    sort_by_name();
    for (int k = 1; k < n; ++k) {
      if (compare_names(names[by_name[k - 1]], names[by_name[k]]) != 0) continue;
      MemberPlaces[by_name[k - 1]].shared_name = true;
      MemberPlaces[by_name[k]].shared_name = true;
    }
  }
};

bool list_member(void* context, const ArcHeader& h, int64_t /*position*/) {
  auto* walk = static_cast<WalkState*>(context);
  walk->packed_sum += h.packed_size;
  walk->unpacked_sum += h.unpacked_size;
  // Past the lines that the list holds, the walk goes on for the totals,
  // and for the names that listed members share.
  if (walk->n >= kMaxEntries) {
    walk->more = true;
    walk->mark_shared_with(h.name);
    return true;
  }
  int n = walk->n;
  format_member_line(MemberTable.slots[n], h.name, h.packed_size, h.unpacked_size, h.method, h.date,
                     h.time);
  MemberTable.lines[n] = MemberTable.slots[n];
  MemberTags.flags[n] = 0;
  MemberPlaces[n] = {n + 1, false};
  std::memcpy(walk->names[n], h.name, sizeof h.name);
  walk->n = n + 1;
  return true;
}

}  // namespace

void format_member_line(char (&slot)[kMemberLineWidth], const char* name, uint32_t packed, uint32_t unpacked,
                        int method, uint16_t date, uint16_t time) {
  char packed_text[8];
  char unpacked_text[8];
  fit_number(packed_text, 7, packed);
  fit_number(unpacked_text, 7, unpacked);
  // "%-12.12s   %7s   %7s   %8s   %2u %3s %02u   %2d:%02d"
  LineWriter w{slot};
  w.left(name, 12);
  w.blanks(3);
  w.right(packed_text, 7);
  w.blanks(3);
  w.right(unpacked_text, 7);
  w.blanks(3);
  w.right(method_name(method), 8);
  w.blanks(3);
  write_date_and_time(w, date, time);
}

void read_archive_directory() {
  OpenArchive archive{dos_open(SourceSpec.c_str(), kDosRead)};
  if (archive.handle < 0) {
    fatal_listing_error("- UNABLE TO OPEN ARCHIVE %s -");
  }

  uint16_t date = 0;
  uint16_t time = 0;
  if (!dos_get_ftime(archive.handle, &date, &time)) {
    archive.close();
    console_printf("\n*** unable to get date/time stamp for file %s!!! ***\n", SourceSpec.c_str());
    dos_exit(kFatalStatus);
  }
  lookup_month((date >> 5) & 0x0F);
  // Two digits, three letters, two digits always fit; a failed format
  // would leave the field empty, never the last archive's date.
  (void)ArchiveSummary.archive_date.format("%02u %s %02u", date & 0x1Fu, MonthName, display_year(date));

  int64_t length = dos_seek(archive.handle, 0, SEEK_END);
  if (length < 0) length = 0;
  dos_seek(archive.handle, 0, SEEK_SET);

  ArcBlockSource source(dos_read_at, archive.handle, length);
  WalkState walk;
  ArcWalkResult result = arc_walk(&source, list_member, &walk);
  if (result.end == ArcWalkEnd::kInvalidMarker) {
    fatal_listing_error("* INVALID ARCHIVE FORMAT DETECTED IN %s *");
  }
  // A header cut short by the end of the file ends the list as the end of
  // the file does: the members before it are listed, it is not.

  walk.mark_shared_names();

  archive.close();
  ShellState.tagged_count = 0;
  ListView.count = static_cast<int16_t>(walk.n);
  ArchiveSummary.more_members = walk.more;
  if (walk.n == 0) {
    fatal_listing_error("ARCHIVE %s CONTAINS NO FILES");
  }

  char total[10];
  fit_number(total, 9, walk.packed_sum);
  // Nine characters at most, in a field of eleven.
  if (!ArchiveSummary.packed_total.assign(total)) ArchiveSummary.packed_total.clear();
  fit_number(total, 9, walk.unpacked_sum);
  if (!ArchiveSummary.unpacked_total.assign(total)) ArchiveSummary.unpacked_total.clear();
}
