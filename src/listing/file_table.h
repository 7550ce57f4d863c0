// The file table of a directory, the month lookup and the fatal listing
// error shared with the archive reader.
#pragma once

#include <cstdint>

#include "dos/pinned.h"
#include "listing/line_format.h"
#include "dos/fixed_text.h"
#include "state/globals.h"

// "Jan Feb ... Dec": month m at offset 4 * (m - 1).
extern const char MonthTable[48];
// The three letters of the last lookup and a terminator.
extern char MonthName[4];
// The message that fatal_listing_error writes.
extern FixedText<160> FatalMessage;

// Reads every ordinary file matching SourceSpec into FileTable, sorted by
// name, sets ListView.count, and keeps the bar on an entry (keep_bar_on_an_entry).
// Nothing that matches is an empty list (ListView.count 0), never an end.
// FileTags follow their files: a tag stays on the host file it was on (its
// name and identity) wherever that file's row now is, and goes when the
// file goes; ShellState.tagged_count counts what is tagged then.
// Only the names are read for the count and the order; the entries of the
// page that the view shows are looked at (size, date, attributes), and any
// other entry when it is shown or taken (file_entry_looked_at).
void scan_directory();
// The record of entry i with its size, date, attributes and identity read
// (a file gone since the scan is marked gone); an empty record outside the
// list.
const FileEntry& file_entry_looked_at(int i);
// A list read again may be shorter than the view kept from before: the bar,
// its row and the first row stay when the bar's entry is still there, and
// else go to the last entry, on the page that ends the list.
void keep_bar_on_an_entry();
// Month 1-12 into MonthName; any other value gives "???".
void lookup_month(int month);
// The list order: by the first 12 characters of the names.
bool entry_before(const FileEntry& a, const FileEntry& b);
// Puts the list's path (SourceSpec) into the message's one %s, writes the
// mode sequence, then the banner line and FatalMessage to standard error,
// and ends the program with status 1.
[[noreturn]] void fatal_listing_error(const char* message) __attribute__((format(printf, 1, 0)));
// The same for the message already in FatalMessage.
[[noreturn]] void fatal_listing_end();
// The message of a list that nothing matches, with its one %s for the path.
constexpr const char* kNoMatchMessage = "Sorry!  I can't find any files that match '%s'";
// Why a search path and mask match nothing: "no such folder" or
// "no file matches".
const char* no_match_reason(const char* mask);

// One file line ("%-12s    %7s   %2u %s %02u   %2u:%02u", 43 characters),
// with sizes and years that do not fit their fields brought within them.
void format_file_line(char (&slot)[kFileLineWidth], const char* name, uint64_t size, uint16_t date, uint16_t time);

// The host file that file list entry i showed when it was listed, held by
// the scan's record.
DosPinned file_entry_pin(int i);
// The DOS path that names entry i's file now (its alias may have changed);
// false when the listed file is gone or another file now has its name.
bool file_entry_now(int i, PathText* path);

// A number as decimal text of at most width characters (width 7 or more);
// one that does not fit is given in KiB with K, or in MiB with M when the
// KiB do not fit either (then G, T, ...), rounded up. out holds width + 1
// bytes.
void fit_number(char* out, int width, uint64_t value);
// The two-digit year of a DOS date word: 80-99, and from 2000 on its last
// two digits.
unsigned display_year(uint16_t date);
// The date and time columns that end both list lines
// ("%2u %s %02u   %2u:%02u"), and the terminator.
void write_date_and_time(LineWriter& w, uint16_t date, uint16_t time);
