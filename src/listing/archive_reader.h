// The member table of an ARC archive and the figures of the archive screen.
#pragma once

#include <string>

#include <cstdint>

#include "dos/fixed_text.h"
#include "state/globals.h"

struct ArchiveSummaryFields {
  FixedText<12> packed_total;
  FixedText<12> unpacked_total;
  FixedText<12> archive_date;
  // What the walk found wrong (damage, a member without a name), for the
  // bottom row; empty for an archive that reads whole.
  FixedText<78> warning;
};
extern ArchiveSummaryFields ArchiveSummary;

// What the header walk found wrong with an archive beyond its members.
enum class ArchiveFault : uint8_t {
  kNone,
  kMemberCutShort,  // the last member's data runs past the end of the file
  kHeaderCutShort,  // a member header cut by the end of the file
  kNoHeader,        // a header position that holds no header
};
struct ArchiveCheck {
  ArchiveFault fault = ArchiveFault::kNone;
  int64_t offset = 0;         // of the header that is cut or is none
  int32_t cut_member = 0;     // kMemberCutShort: its place from 1
  char cut_name[13] = {};     // ... and its name
  int32_t nameless = 0;       // members without a name
  int32_t first_nameless = 0; // the place of the first of them, from 1
};

// How a walk of an archive file went.
enum class ArchiveOpen : uint8_t { kRead, kCannotOpen, kNoArchive };

// Called for each member in archive order; false stops the walk.
using MemberVisit = bool (*)(void* context, const MemberEntry& member);
// Walks the headers of the archive file at a DOS path without touching
// MemberTable: each member to visit, and what was wrong into check. A file
// that is not called .ARC is walked only when it begins as an archive
// (kNoArchive otherwise).
ArchiveOpen walk_archive_file(const char* path, MemberVisit visit, void* context, ArchiveCheck* check);

// The bottom row's words for what the check found; empty when nothing.
FixedText<78> archive_warning(const ArchiveCheck& check);

// Does the file at the DOS path begin as an ARC archive, whatever its
// extension (CP/M archives are .ARK)? False when it cannot be read.
bool file_holds_archive(const char* path);

// Why an archive could not be listed: the message, with one %s for the
// archive's path, and the reason ("not an archive", "permission denied").
struct ArchiveFailure {
  const char* message = "";
  std::string reason;
};
constexpr const char* kCannotOpenMessage = "- UNABLE TO OPEN ARCHIVE %s -";
constexpr const char* kNoDateStampMessage = "*** unable to get date/time stamp for file %s!!! ***";
constexpr const char* kInvalidMessage = "* INVALID ARCHIVE FORMAT DETECTED IN %s *";
constexpr const char* kNoFilesMessage = "ARCHIVE %s CONTAINS NO FILES";

// Walks the headers of the archive named by SourceSpec into MemberTable,
// sets ListView.count and clears the member tags. False, with the view and
// the tag count left alone, when it cannot be listed (it cannot be opened,
// has no date stamp, is damaged, or lists no member, which a FIFO, a
// device and a file that is no archive all give, without reading them).
bool list_archive_directory(ArchiveFailure* failure);
// The same; on a failure it ends the program with the message and the
// reason on standard error, status 1.
void read_archive_directory();
// After an operation changed the open archive: read again. One that can no
// longer be listed (its last member deleted, the file gone) is an empty
// list, after a message that names it and says why.
void reread_archive_directory();

// One member line ("%-12s   %7s   %7s   %8s   %2u %3s %02u   %2d:%02d"; the
// year as display_year gives it).
void format_member_line(char (&slot)[kMemberLineWidth], const char* name, uint32_t packed, uint32_t unpacked,
                        int method, uint16_t date, uint16_t time);

// Member names in the order DOS compares them (a to z as A to Z).
bool member_name_before(const char* a, const char* b);
