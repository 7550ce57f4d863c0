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

// Walks the headers of the archive named by SourceSpec into MemberTable.
// Ends the program on the four fatal conditions.
void read_archive_directory();

// One member line ("%-12s   %7s   %7s   %8s   %2u %3s %02u   %2d:%02d"; the
// year as display_year gives it).
void format_member_line(char (&slot)[kMemberLineWidth], const char* name, uint32_t packed, uint32_t unpacked,
                        int method, uint16_t date, uint16_t time);
