// The member table of an ARC archive and the figures of the archive screen.
#pragma once

#include <cstdint>

#include "state/fixed_text.h"
#include "state/globals.h"

struct ArchiveSummaryFields {
  FixedText<12> packed_total;
  FixedText<12> unpacked_total;
  FixedText<12> archive_date;
};
extern ArchiveSummaryFields ArchiveSummary;

// Does the file at the DOS path begin as an ARC archive, whatever its
// extension (CP/M archives are .ARK)? False when it cannot be read.
bool file_holds_archive(const char* path);

// Why an archive could not be listed: the message, with one %s for the
// archive's path, and the reason ("not an archive", "permission denied").
struct ArchiveFailure {
  const char* message = "";
  const char* reason = "";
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
