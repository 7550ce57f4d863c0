// Find across archives: the members whose names match a DOS wildcard, in
// the archives of the file list (Alt-F) or of the command line (--find).
#pragma once

#include <cstdint>
#include <vector>

#include "state/globals.h"

struct FoundMember {
  int32_t archive;     // its archive: an index into FoundMembers.archives
  MemberEntry member;  // as the header walk read it; position is its place
};
struct FoundMembers {
  std::vector<PathText> archives;  // DOS paths, in the order looked into
  std::vector<FoundMember> found;  // in that order, then in archive order
};

// The wildcard as typed, upper-cased, into pattern: a name and an
// extension of DOS's size, no drive or folder. False when it is no such.
bool member_pattern(const char* typed, FixedText<13>* pattern);
// Does the stored member name (in any case) match the upper-case wildcard
// as DOS matches a name?
bool member_matches(const char* pattern, const char* name);
// Appends the archive's matching members (and the archive, when one
// matched). False when the file cannot be read or holds no archive.
bool find_in_archive(const char* dos_path, const char* pattern, FoundMembers* into);

// What the match list asks of the shell: the archive opened as Enter
// opens it from the file list, its loop run with the bar on the member
// (an index into its list), and the program ended (Alt-X).
struct FindActions {
  void (*open)(const char* archive, int32_t member);
  void (*quit)();  // does not return
};
// Alt-F in the file list: asks for the wildcard, looks into the listed
// archives (the tagged ones when some are tagged) and shows the matches
// until Esc. True when an archive was opened from them: the folder may
// have changed and is to be read again; else the file list is drawn again.
bool find_members(TagTable& tags, const FindActions& actions);

// mivo --find PATTERN PATH...: prints each match, one a line, of the
// archives named and of those in the folders named. 0 when something
// matched, 1 when nothing did, 2 for a usage error or a path that cannot
// be read.
int find_members_main(int argc, char** argv);
