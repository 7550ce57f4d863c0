#include "listing/archive_reader.h"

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

struct WalkState {
  uint64_t packed_sum = 0;
  uint64_t unpacked_sum = 0;
};

bool list_member(void* context, const ArcHeader& h, int64_t /*position*/) {
  auto* walk = static_cast<WalkState*>(context);
  walk->packed_sum += h.packed_size;
  walk->unpacked_sum += h.unpacked_size;
  MemberEntry e{h.packed_size, h.unpacked_size, h.date, h.time, static_cast<uint8_t>(h.method), {}};
  std::memcpy(e.name, h.name, sizeof e.name);
  e.name[sizeof e.name - 1] = '\0';
  MemberTable.push_back(e);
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

bool file_holds_archive(const char* path) {
  OpenArchive file{dos_open(path, kDosRead)};
  if (file.handle < 0) return false;
  int64_t length = dos_seek(file.handle, 0, SEEK_END);
  if (length <= 0) return false;
  ArcBlockSource source(dos_read_at, file.handle, length);
  return arc_has_member_header(&source);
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
    dos_exit(2);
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
  MemberTable.clear();
  MemberTags.flags.clear();
  ArcWalkResult result = arc_walk(&source, list_member, &walk);
  if (result.end == ArcWalkEnd::kInvalidMarker) {
    fatal_listing_error("* INVALID ARCHIVE FORMAT DETECTED IN %s *");
  }
  // A header cut short by the end of the file ends the list as the end of
  // the file does: the members before it are listed, it is not.

  archive.close();
  ShellState.tagged_count = 0;
  ListView.count = static_cast<int32_t>(MemberTable.size());
  if (MemberTable.empty()) {
    fatal_listing_error("ARCHIVE %s CONTAINS NO FILES");
  }

  char total[10];
  fit_number(total, 9, walk.packed_sum);
  // Nine characters at most, in a field of eleven.
  if (!ArchiveSummary.packed_total.assign(total)) ArchiveSummary.packed_total.clear();
  fit_number(total, 9, walk.unpacked_sum);
  if (!ArchiveSummary.unpacked_total.assign(total)) ArchiveSummary.unpacked_total.clear();
}
