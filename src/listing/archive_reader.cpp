/*
 * Walks the member headers of an ARC archive to fill the member list, to feed a caller's visitor,
 * or just to tell whether a file is an archive. The walks that report members go through
 * walk_open_archive, which passes each header by way of visit_header to a MemberVisit callback and
 * then works out from the end of the walk what is damaged. For the list, list_member appends to
 * MemberTable, and the count, totals, date and warning go to ListView and ArchiveSummary. A first
 * read that fails ends in fatal_listing_end, while a reread that fails shows the error and leaves
 * an empty list.
 */
#include "listing/archive_reader.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <vector>

#include "arc/arc.h"
#include "dos/attributes.h"
#include "dos/error_words.h"
#include "dos/files.h"
#include "dos/names.h"
#include "listing/directory_screen.h"
#include "listing/file_table.h"
#include "screen/console.h"
#include "state/globals.h"

ArchiveSummaryFields ArchiveSummary;

namespace {

// Each name is padded to the eight characters of its column. The lower-case "crunched" keeps
// methods 5 to 7 apart from method 8, and an unknown method gives blanks.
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
    // -1 marks the handle as closed, so an early close() followed by the destructor closes it
    // once. A failed open leaves a negative handle, which is skipped too.
    handle = -1;
  }
};

struct WalkState {
  // 64 bits wide, because the sizes of many members can add up to more than 32 bits hold.
  uint64_t packed_sum = 0;
  uint64_t unpacked_sum = 0;

  // Members called alike stand side by side in name order.
  void mark_shared_names() {
    // Sorts indices and not the table, so the list keeps the archive's order. For the names A, B,
    // a the order becomes 0, 2, 1; entries 0 and 2 are neighbours and equal without regard to
    // case, so both are marked.
    std::vector<int32_t> by_name(MemberTable.size());
    for (size_t i = 0; i < by_name.size(); ++i) by_name[i] = static_cast<int32_t>(i);
    auto name_of = [](int32_t i) { return MemberTable[static_cast<size_t>(i)].name; };
    std::stable_sort(by_name.begin(), by_name.end(),
                     [&](int32_t a, int32_t b) { return dos_compare_upper(name_of(a), name_of(b)) < 0; });
    for (size_t k = 1; k < by_name.size(); ++k) {
      if (dos_compare_upper(name_of(by_name[k - 1]), name_of(by_name[k])) != 0) continue;
      MemberTable[static_cast<size_t>(by_name[k - 1])].shared_name = true;
      MemberTable[static_cast<size_t>(by_name[k])].shared_name = true;
    }
  }
};

bool list_member(void* context, const MemberEntry& e) {
  auto* walk = static_cast<WalkState*>(context);
  walk->packed_sum += e.packed;
  walk->unpacked_sum += e.unpacked;
  MemberTable.push_back(e);
  return true;
}

// One walk, as the list and a search across archives both read it.
struct CheckedWalk {
  // May be null, when only the check is wanted.
  MemberVisit visit;
  void* context;
  ArchiveCheck* check;
  int32_t count = 0;
  int64_t last_end = 0;  // where the last member's data ends
  ArcHeader last{};
};

// Turns a raw header into a MemberEntry and keeps the facts that walk_open_archive judges
// afterwards. The visitor's answer is passed back to arc_walk.
bool visit_header(void* context, const ArcHeader& h, int64_t position) {
  auto* walk = static_cast<CheckedWalk*>(context);
  // Counted before the entry is built, so member numbers start at 1 in the entry and in the
  // warnings.
  ++walk->count;
  MemberEntry e{h.packed_size, h.unpacked_size, h.date, h.time, static_cast<uint8_t>(h.method), {},
                walk->count, false};
  std::memcpy(e.name, h.name, sizeof e.name);
  // Ends the name even when the header's bytes hold no terminator.
  e.name[sizeof e.name - 1] = '\0';
  // The counter goes up for each empty name, but the number is stored only while the old count was
  // 0, so the first one is kept.
  if (e.name[0] == '\0' && walk->check->nameless++ == 0) walk->check->first_nameless = walk->count;
  // The cast makes the sum 64-bit, so a huge packed size cannot wrap. A header at 100, 29 bytes
  // long with 50 bytes of data, ends at 179.
  walk->last_end = position + static_cast<int64_t>(h.header_size) + h.packed_size;
  walk->last = h;
  return walk->visit == nullptr || walk->visit(walk->context, e);
}

ArcWalkResult walk_open_archive(ArcSource* source, MemberVisit visit, void* context, ArchiveCheck* check) {
  *check = ArchiveCheck{};
  CheckedWalk walk{visit, context, check};
  ArcWalkResult result = arc_walk(source, visit_header, &walk);
  if (result.end == ArcWalkEnd::kInvalidMarker) {
    check->fault = ArchiveFault::kNoHeader;
    check->offset = result.position;
  } else if (result.end == ArcWalkEnd::kCutHeader) {
    check->fault = ArchiveFault::kHeaderCutShort;
    check->offset = result.position;
  } else if (walk.count > 0 && walk.last_end > source->length()) {
    // The walk itself ended normally, but the last member claims data past the end of the file,
    // such as an end of 179 in a file of 150 bytes.
    check->fault = ArchiveFault::kMemberCutShort;
    check->cut_member = walk.count;
    std::memcpy(check->cut_name, walk.last.name, sizeof check->cut_name);
  }
  return result;
}

}  // namespace

ArchiveOpen walk_archive_file(const char* path, MemberVisit visit, void* context, ArchiveCheck* check) {
  *check = ArchiveCheck{};
  OpenArchive file{dos_open(path, kDosRead)};
  if (file.handle < 0) return ArchiveOpen::kCannotOpen;
  int64_t length = dos_seek(file.handle, 0, SEEK_END);
  if (length < 0) return ArchiveOpen::kCannotOpen;
  ArcBlockSource source(dos_read_at, file.handle, length);
  const size_t n = std::strlen(path);
  // The length test keeps path + n - 4 inside the string. A file named .ARC is walked whatever it
  // holds, so its damage can be reported; under another name it must show a member header first.
  const bool arc_name = n >= 4 && dos_compare_upper(path + n - 4, ".ARC") == 0;
  if (!arc_name && !arc_has_member_header(&source)) return ArchiveOpen::kNoArchive;
  walk_open_archive(&source, visit, context, check);
  // kRead says only that the walk took place; damage is reported in *check.
  return ArchiveOpen::kRead;
}

// An empty text means there is nothing to report. Damage comes before nameless members, which are
// mentioned only when there is no fault.
FixedText<78> archive_warning(const ArchiveCheck& check) {
  FixedText<78> text;
  bool fits = true;
  switch (check.fault) {
    case ArchiveFault::kMemberCutShort:
      // A cut member without a name is called by its number.
      if (check.cut_name[0] != '\0')
        fits = text.format(" * DAMAGED ARCHIVE: MEMBER %s IS CUT SHORT * ", check.cut_name);
      else
        fits = text.format(" * DAMAGED ARCHIVE: MEMBER %d IS CUT SHORT * ", static_cast<int>(check.cut_member));
      break;
    case ArchiveFault::kHeaderCutShort:
      fits = text.format(" * DAMAGED ARCHIVE: THE HEADER AT OFFSET %lld IS CUT SHORT * ",
                         static_cast<long long>(check.offset));
      break;
    case ArchiveFault::kNoHeader:
      fits = text.format(" * DAMAGED ARCHIVE: NO MEMBER HEADER AT OFFSET %lld * ", static_cast<long long>(check.offset));
      break;
    case ArchiveFault::kNone:
      if (check.nameless == 1)
        fits = text.format(" * MEMBER %d HAS NO NAME * ", static_cast<int>(check.first_nameless));
      else if (check.nameless > 1)
        fits = text.format(" * %d MEMBERS HAVE NO NAME, THE FIRST IS MEMBER %d * ", static_cast<int>(check.nameless),
                           static_cast<int>(check.first_nameless));
      break;
  }
  // A message that does not fit is dropped whole instead of being shown cut off.
  if (!fits) text.clear();
  return text;
}

bool member_name_before(const char* a, const char* b) { return dos_compare_upper(a, b) < 0; }

void format_member_line(char (&slot)[kMemberLineWidth], const char* name, uint32_t packed, uint32_t unpacked,
                        int method, uint16_t date, uint16_t time) {
  // Seven characters and the terminator.
  char packed_text[8];
  char unpacked_text[8];
  fit_number(packed_text, 7, packed);
  fit_number(unpacked_text, 7, unpacked);
  // "%-12.12s   %7s   %7s   %8s   %2u %3s %02u   %2d:%02d"
  LineWriter w{slot};
  // The columns before the date take 12 + 3 + 7 + 3 + 7 + 3 + 8 + 3 = 46 characters.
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

// Goes by the contents alone and ignores the name, unlike walk_archive_file. An empty file or a
// failed seek counts as no archive.
bool file_holds_archive(const char* path) {
  OpenArchive file{dos_open(path, kDosRead)};
  if (file.handle < 0) return false;
  int64_t length = dos_seek(file.handle, 0, SEEK_END);
  if (length <= 0) return false;
  ArcBlockSource source(dos_read_at, file.handle, length);
  return arc_has_member_header(&source);
}

// Returns false with a message and a reason, and failure may be null. After a false the tables may
// still hold the old members or part of the new ones, so a caller that goes on must empty them, as
// reread_archive_directory does.
bool list_archive_directory(ArchiveFailure* failure) {
  ArchiveFailure ignored;
  if (failure == nullptr) failure = &ignored;
  auto fail = [&](const char* message, const std::string& reason) {
    failure->message = message;
    failure->reason = reason;
    return false;
  };
  // A FIFO or a device is no archive, and reading one could wait or run
  // on for ever.
  uint8_t attrib = 0;
  if (dos_get_attributes(SourceSpec.c_str(), &attrib) && (attrib & kAttrSystem))
    return fail(kCannotOpenMessage, "not a regular file");
  // Cleared so that the reason given for a failed open is not an older error.
  errno = 0;
  OpenArchive archive{dos_open(SourceSpec.c_str(), kDosRead)};
  if (archive.handle < 0) return fail(kCannotOpenMessage, dos_error_words(errno));

  uint16_t date = 0;
  uint16_t time = 0;
  if (!dos_get_ftime(archive.handle, &date, &time)) return fail(kNoDateStampMessage, dos_error_words(errno));
  // Sets MonthName for the format below, so it has to run first. The month is in bits 5 to 8:
  // 0x2A21 gives month 1, and its low five bits give day 1.
  lookup_month((date >> 5) & 0x0F);
  // Two digits, three letters, two digits always fit; a failed format
  // would leave the field empty, never the last archive's date.
  (void)ArchiveSummary.archive_date.format("%02u %s %02u", date & 0x1Fu, MonthName, display_year(date));

  int64_t length = dos_seek(archive.handle, 0, SEEK_END);
  // A failed seek is treated as an empty file, so no negative length reaches the source.
  if (length < 0) length = 0;
  dos_seek(archive.handle, 0, SEEK_SET);

  ArcBlockSource source(dos_read_at, archive.handle, length);
  WalkState walk;
  // list_member appends, and the old flags belong to the old members, so both are emptied before
  // the walk.
  MemberTable.clear();
  MemberTags.flags.clear();
  ArchiveCheck check;
  ArcWalkResult result = walk_open_archive(&source, list_member, &walk, &check);
  if (result.end == ArcWalkEnd::kInvalidMarker) return fail(kInvalidMessage, "damaged");
  // A header cut short by the end of the file ends the list as the end of
  // the file does: the members before it are listed, it is not. The
  // screen says so, as it says that a member is cut short or has no name.
  ArchiveSummary.warning = archive_warning(check);

  // Needs the complete table, so it cannot run while members are still arriving.
  walk.mark_shared_names();

  archive.close();
  if (MemberTable.empty()) {
    return fail(kNoFilesMessage, length == 0                            ? "empty file"
                                 : result.end == ArcWalkEnd::kEndMarker ? "an archive without members"
                                                                        : "not an archive");
  }
  ShellState.tagged_count = 0;
  ListView.count = static_cast<int32_t>(MemberTable.size());

  char total[10];
  // The buffer of ten holds nine characters and the terminator.
  fit_number(total, 9, walk.packed_sum);
  // Nine characters at most, in a field of eleven.
  if (!ArchiveSummary.packed_total.assign(total)) ArchiveSummary.packed_total.clear();
  fit_number(total, 9, walk.unpacked_sum);
  if (!ArchiveSummary.unpacked_total.assign(total)) ArchiveSummary.unpacked_total.clear();
  return true;
}

void read_archive_directory() {
  ArchiveFailure failure;
  if (list_archive_directory(&failure)) return;
  // A message that names the archive and says why.
  if (!FatalMessage.format(failure.message, SourceSpec.c_str()) || !FatalMessage.append(" (") ||
      !FatalMessage.append(failure.reason.c_str()) || !FatalMessage.append(")"))
    (void)FatalMessage.assign(SourceSpec.c_str());
  fatal_listing_end();
}

void reread_archive_directory() {
  ArchiveFailure failure;
  if (list_archive_directory(&failure)) return;
  // Shown first; then the list is emptied, with no count, tags or totals left from the old archive
  // and the bar on the first row.
  show_file_error(failure.message, SourceSpec.c_str(), failure.reason.c_str());
  MemberTable.clear();
  MemberTags.flags.clear();
  ShellState.tagged_count = 0;
  ListView.count = 0;
  ListView.selected = 0;
  ListView.bar_row = kListFirstRow;
  ListView.top = 0;
  (void)ArchiveSummary.packed_total.assign("0");
  (void)ArchiveSummary.unpacked_total.assign("0");
}
