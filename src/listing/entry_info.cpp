/*
 * Collects the details of the selected entry as text lines and shows them in a window until Esc is
 * pressed. entry_info_lines picks the source by the active list: a member's lines come from
 * MemberTable and, for the CRC and place, from its header in the archive; a file's come from the
 * host. Both go through add, which puts each label in a column of fixed width and wraps the value.
 * show_entry_info relies on that width to split a line again into its two colours.
 */
#include "listing/entry_info.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "arc/arc.h"
#include "dos/files.h"
#include "dos/names.h"
#include "dos/pinned.h"
#include "listing/archive_reader.h"
#include "listing/file_table.h"
#include "screen/cp437.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "screen/window.h"
#include "state/globals.h"

namespace {

constexpr int kTextAttr = 0x0B;
constexpr int kBorderAttr = 0x09;
constexpr int kTitleAttr = 0x4E;
constexpr int kValueAttr = 0x0E;
constexpr int kWidth = 76;
constexpr int kLabelWidth = 13;  // "Stored name  "
// 76 - 2 - 13 = 61 characters of a value on a line.
constexpr size_t kValueWidth = kWidth - 2 - kLabelWidth;

// Host text is UTF-8; the screen shows code page 437: each character as its
// byte there, '?' where it has none (or the bytes are no UTF-8).
std::string screen_text(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    // The length follows from the first byte. A continuation byte, C0, C1 or anything above F4
    // cannot begin a character and gives 0.
    size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    char32_t code = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    // The length is checked against the end of the text before the following bytes are read.
    bool valid = n != 0 && i + n <= utf8.size();
    for (size_t k = 1; valid && k < n; ++k) {
      unsigned char c = static_cast<unsigned char>(utf8[i + k]);
      valid = (c & 0xC0) == 0x80;
      code = (code << 6) | (c & 0x3F);
    }
    if (!valid) {
      // Only one byte is passed over, so a good character right after a broken one is still found.
      out.push_back('?');
      ++i;
      continue;
    }
    // The bytes C3 A9 give code E9, which code page 437 has at 82.
    int byte = code < 0x80 ? static_cast<int>(code) : cp437_from_unicode(code);
    out.push_back(byte < 0 || dos_is_control(static_cast<char>(byte)) ? '?' : static_cast<char>(byte));
    i += n;
  }
  return out;
}

// A stored name as DOS showed it: its bytes are code page 437 already.
std::string stored_text(const char* name) {
  std::string out;
  for (const char* p = name; *p != '\0'; ++p) out.push_back(dos_is_control(*p) ? '?' : *p);
  return out;
}

std::string mode_text(unsigned mode) {
  char type = S_ISDIR(mode) ? 'd' : S_ISLNK(mode) ? 'l' : S_ISFIFO(mode) ? 'p' : S_ISCHR(mode) ? 'c' : S_ISBLK(mode) ? 'b' : S_ISSOCK(mode) ? 's' : '-';
  std::string s(1, type);
  const char* rwx = "rwxrwxrwx";
  // The mask moves from the owner's read bit to the others' execute bit, so 0644 gives rw-r--r--.
  // The octal form keeps the three bits above these, which the letters do not show.
  for (int bit = 0; bit < 9; ++bit) s.push_back(mode & (0400u >> bit) ? rwx[bit] : '-');
  char octal[12];
  std::snprintf(octal, sizeof octal, "  (%04o)", mode & 07777u);
  return s + octal;
}

std::string time_text(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm local;
  // Stays empty when the time cannot be converted.
  char text[32] = "";
  if (localtime_r(&t, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string dos_stamp_text(uint16_t date, uint16_t time) {
  char text[32];
  // Seconds are stored halved. Date 0x1065 and time 0x70E0 give 1988-03-05 14:07:00; fields out of
  // range are printed as they are.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980u + (date >> 9), (date >> 5) & 0x0Fu,
                date & 0x1Fu, (time >> 11) & 0x1Fu, (time >> 5) & 0x3Fu, (time & 0x1Fu) * 2);
  return text;
}

// A label and its value, the value wrapped over as many lines as it needs.
void add(std::vector<std::string>* lines, const char* label, const std::string& value) {
  std::string pad(kLabelWidth, ' ');
  // The first round runs even for an empty value, so its label still appears. A value of 130
  // characters makes lines of 61, 61 and 8. A label must not be longer than kLabelWidth, or the
  // unsigned subtraction wraps.
  for (size_t at = 0, first = 1; first || at < value.size(); at += kValueWidth, first = 0) {
    std::string head = first ? std::string(label) + std::string(kLabelWidth - std::string(label).size(), ' ') : pad;
    lines->push_back(head + value.substr(at, kValueWidth));
    if (value.empty()) break;
  }
}

std::string bytes_text(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The walk's notebook: wanted counts members from 1, and a position of -1 means that the header
// was not reached.
struct FoundHeader {
  int32_t wanted;
  int32_t seen = 0;
  ArcHeader header{};
  int64_t position = -1;
};

bool find_member(void* context, const ArcHeader& h, int64_t position) {
  auto* found = static_cast<FoundHeader*>(context);
  // Returns true for the members before the wanted one and false once its header is copied, as
  // nothing after it is needed.
  if (++found->seen != found->wanted) return true;
  found->header = h;
  found->position = position;
  return false;
}

const char* method_text(int method) {
  static const char* const kNames[] = {"", "stored (old)", "stored", "packed", "squeezed", "crunched (old)",
                                       "crunched (old)", "crunched (old)", "crunched", "squashed"};
  return method >= 1 && method <= 9 ? kNames[method] : "unknown";
}

void member_lines(std::vector<std::string>* lines, int i) {
  // The caller has checked i against the size of MemberTable.
  const MemberEntry& e = MemberTable[static_cast<size_t>(i)];
  add(lines, "Archive", SourceSpec.c_str());
  add(lines, "Stored name", stored_text(e.name));
  add(lines, "Method", std::to_string(e.method) + ", " + method_text(e.method));
  add(lines, "Packed", bytes_text(e.packed));
  add(lines, "Unpacked", bytes_text(e.unpacked));
  add(lines, "Date", dos_stamp_text(e.date, e.time));
  // The CRC and the header's place are read from the header itself.
  FoundHeader found{e.position};
  int handle = dos_open(SourceSpec.c_str(), kDosRead);
  // When the archive cannot be opened, the lines from the table remain, the CRC shows "?" and the
  // place omits the header's byte.
  if (handle >= 0) {
    int64_t length = dos_seek(handle, 0, SEEK_END);
    ArcBlockSource source(dos_read_at, handle, length < 0 ? 0 : length);
    arc_walk(&source, find_member, &found);
    dos_close(handle);
  }
  char crc[8] = "?";
  if (found.position >= 0) std::snprintf(crc, sizeof crc, "%04X", found.header.crc);
  add(lines, "CRC-16", crc);
  std::string place = "member " + std::to_string(e.position) + " of " + std::to_string(MemberTable.size());
  if (found.position >= 0) place += ", header at byte " + std::to_string(found.position);
  add(lines, "Place", place);
}

void file_lines(std::vector<std::string>* lines, int i) {
  DosHostDetails d;
  // Adds nothing without the host's details, and show_entry_info then beeps instead of opening a
  // window.
  if (!dos_host_details(file_entry_pin(i), &d)) return;
  PathText now;
  // The file's DOS name as it is now, or the listed one when the entry no longer leads to its
  // file.
  add(lines, "DOS name", file_entry_now(i, &now) ? now.c_str() : file_entry(i).name);
  add(lines, "Host path", screen_text(d.path));
  if (!d.link_target.empty()) add(lines, "Link to", screen_text(d.link_target));
  add(lines, "Size", bytes_text(d.size));
  add(lines, "Mode", mode_text(d.mode));
  add(lines, "Owner", screen_text(d.owner) + ", group " + screen_text(d.group));
  add(lines, "Modified", time_text(d.mtime));
}

}  // namespace

std::vector<std::string> entry_info_lines() {
  std::vector<std::string> lines;
  int i = ListView.selected;
  // An empty result stands for no entry to describe, as in an empty list.
  if (i < 0 || i >= ListView.count) return lines;
  if (archive_is_active()) {
    if (static_cast<size_t>(i) < MemberTable.size()) member_lines(&lines, i);
  } else if (static_cast<size_t>(i) < FileTable.size()) {
    file_lines(&lines, i);
  }
  return lines;
}

void show_entry_info() {
  std::vector<std::string> lines = entry_info_lines();
  if (lines.empty()) {
    beep(kBeepFrequency, kBeepLength);
    return;
  }
  // Room on the 25 rows for the longest paths: the lines beyond are left out.
  constexpr size_t kMostLines = 17;
  if (lines.size() > kMostLines) lines.resize(kMostLines);
  // Four rows beyond the lines: the title, a blank under it, a blank after the lines and the hint.
  // With 17 lines the height is 21, and 23 with the border leaves row 1 as the top.
  const int height = static_cast<int>(lines.size()) + 4;
  const int row = (25 - (height + 2)) / 2;
  WindowHandle w = open_window(row, 1, kWidth, height, kTextAttr, kBorderAttr);
  const char title[] = " ENTRY DETAILS ";
  wn_putsa(w, 0, (kWidth - static_cast<int>(sizeof title - 1)) / 2, title, kTitleAttr);
  for (size_t k = 0; k < lines.size(); ++k) {
    const int r = 2 + static_cast<int>(k);
    // Cut where add ended the label, so a wrapped line has only blanks in the first part.
    wn_putsa(w, r, 1, lines[k].substr(0, kLabelWidth).c_str(), kTextAttr);
    if (lines[k].size() > kLabelWidth) wn_putsa(w, r, 1 + kLabelWidth, lines[k].substr(kLabelWidth).c_str(), kValueAttr);
  }
  wn_putsa(w, height - 1, (kWidth - 22) / 2, "Press ESC to close it.", kTextAttr);
  for (;;) {
    // A zero announces an extended key whose second code must be read too, or the next round would
    // take that code for an ordinary key.
    int key = read_key();
    if (key == 0) {
      read_key();  // an extended key does nothing here
      continue;
    }
    if (key == kKeyEsc) break;
  }
  wn_close(w);
}
