#include "listing/entry_line.h"

#include "listing/archive_reader.h"
#include "listing/file_table.h"
#include "state/globals.h"

namespace {

// A page of the list is 18 consecutive entries, so a direct-mapped cache
// keeps every line of the page and its neighbours: Down and PgDn format
// only the lines that come onto the screen.
constexpr int kCachedLines = 64;

struct CachedLine {
  int index = -1;
  bool member = false;
  // The record the line was made from: a table read again or changed in
  // place never shows an old line.
  FileEntry file{};
  MemberEntry member_entry{};
  char text[kMemberLineWidth] = "";
};

CachedLine Cache[kCachedLines];

const char* file_line(CachedLine& c, int i) {
  const FileEntry& e = file_entry_looked_at(i);
  if (!c.member && c.index == i && c.file == e) return c.text;
  char line[kFileLineWidth];
  if (e.gone) {
    // Gone before its row was first shown: there is no size or date to show.
    LineWriter w{line};
    w.left(e.name, 12);
    w.blanks(kFileLineWidth - 1 - 12);
    w.end();
  } else {
    format_file_line(line, e.name, e.size, e.date, e.time);
  }
  for (int k = 0; k < kFileLineWidth; ++k) c.text[k] = line[k];
  c.file = e;
  c.member = false;
  c.index = i;
  return c.text;
}

const char* member_line(CachedLine& c, int i) {
  const MemberEntry& e = MemberTable[static_cast<size_t>(i)];
  if (c.member && c.index == i && c.member_entry == e) return c.text;
  format_member_line(c.text, e.name, e.packed, e.unpacked, e.method, e.date, e.time);
  c.member_entry = e;
  c.member = true;
  c.index = i;
  return c.text;
}

bool member_list() { return archive_is_active(); }

}  // namespace

const char* entry_line(int i) {
  bool member = member_list();
  size_t count = member ? MemberTable.size() : FileTable.size();
  if (i < 0 || static_cast<size_t>(i) >= count) return "";
  CachedLine& c = Cache[i % kCachedLines];
  return member ? member_line(c, i) : file_line(c, i);
}

const char* entry_record_name(int i) {
  if (i < 0) return "";
  size_t n = static_cast<size_t>(i);
  if (member_list()) return n < MemberTable.size() ? MemberTable[n].name : "";
  return n < FileTable.size() ? FileTable[n].name : "";
}
