// What the listing tests share: a picture of the screen to compare video
// memory with, ARC headers written byte by byte, and archives made with
// Debian's arc.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "listing/archive_reader.h"
#include "listing/file_table.h"
#include "screen/video.h"
#include "state/globals.h"

namespace listing_test {

// Records as a scan or a header walk makes them.
inline FileEntry listed_file(const std::string& name, uint64_t size = 1, uint16_t date = 0, uint16_t time = 0) {
  FileEntry e;
  e.size = size;
  e.date = date;
  e.time = time;
  name.copy(e.name, sizeof e.name - 1);
  return e;
}
inline MemberEntry listed_member(const std::string& name, uint32_t packed = 1, uint32_t unpacked = 1,
                                uint8_t method = 2, uint16_t date = 0, uint16_t time = 0) {
  MemberEntry e{packed, unpacked, date, time, method, {}, 0, false};
  name.copy(e.name, sizeof e.name - 1);
  return e;
}

// The lines that the list shows for FileTable[i] and MemberTable[i].
inline std::string file_table_line(size_t i) {
  const FileEntry& e = FileTable.at(i);
  char line[kFileLineWidth];
  format_file_line(line, e.name, e.size, e.date, e.time);
  return line;
}
inline std::string member_table_line(size_t i) {
  const MemberEntry& e = MemberTable.at(i);
  char line[kMemberLineWidth];
  format_member_line(line, e.name, e.packed, e.unpacked, e.method, e.date, e.time);
  return line;
}

// An expected screen: the characters and attributes of every cell.
struct Picture {
  std::string text[kScreenRows];
  std::string attrs[kScreenRows];

  Picture() {
    for (int r = 0; r < kScreenRows; ++r) {
      text[r].assign(kScreenCols, ' ');
      attrs[r].assign(kScreenCols, '\x07');
    }
  }
  // Screen coordinates.
  void put(int r, int c, const std::string& s, uint8_t a) {
    for (size_t i = 0; i < s.size() && c + static_cast<int>(i) < kScreenCols; ++i) {
      text[r][static_cast<size_t>(c) + i] = s[i];
      attrs[r][static_cast<size_t>(c) + i] = static_cast<char>(a);
    }
  }
  void fill(int r, int c, int n, char ch, uint8_t a) { put(r, c, std::string(static_cast<size_t>(n), ch), a); }
};

// MainWindow as wn_create leaves it: the library's double-line border in
// black on black around a cyan-on-black interior.
inline Picture main_window_picture() {
  Picture p;
  p.put(0, 0, "\xC9" + std::string(78, '\xCD') + "\xBB", 0x00);
  for (int r = 1; r < 24; ++r) {
    p.put(r, 0, "\xBA", 0x00);
    p.fill(r, 1, 78, ' ', 0x03);
    p.put(r, 79, "\xBA", 0x00);
  }
  p.put(24, 0, "\xC8" + std::string(78, '\xCD') + "\xBC", 0x00);
  return p;
}

// The frame both list screens share: rules on screen rows 0 and 3, the
// banner, the key legend on the bottom line.
inline void put_list_frame(Picture* p, const std::string& banner, uint8_t rule, uint8_t banner_attr) {
  p->fill(0, 0, 80, '\xC4', rule);
  p->fill(3, 0, 80, '\xC4', rule);
  p->put(0, 15, banner, banner_attr);
  p->fill(24, 0, 80, ' ', 0x1E);
  p->put(24, 1, "\x18\x19--", 0x1E);
  p->put(24, 5, "Tab up/dn,", 0x17);
  p->put(24, 16, "PgUp, PgDn--", 0x1E);
  p->put(24, 28, "Scroll,", 0x17);
  p->put(24, 36, "Home, End--", 0x1E);
  p->put(24, 47, "Top, Bottom of list,", 0x17);
  p->put(24, 68, "ESC--", 0x1E);
  p->put(24, 73, "Cancel", 0x17);
}

inline std::string hex_attrs(const std::string& a) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (char c : a) {
    s += digits[static_cast<uint8_t>(c) >> 4];
    s += digits[static_cast<uint8_t>(c) & 15];
  }
  return s;
}

inline std::string screen_attrs(int r) {
  std::string a;
  for (int c = 0; c < kScreenCols; ++c) a += static_cast<char>(video_attr(r, c));
  return a;
}

inline void expect_row(const Picture& p, int r) {
  EXPECT_EQ(video_row_text(r), p.text[r]) << "screen row " << r;
  EXPECT_EQ(hex_attrs(screen_attrs(r)), hex_attrs(p.attrs[r])) << "attributes of screen row " << r;
}

inline void expect_screen(const Picture& p) {
  for (int r = 0; r < kScreenRows; ++r) expect_row(p, r);
}

// ---------------------------------------------------------------- ARC bytes

inline void put_le(std::string* s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A member header as stored: 29 bytes, or 25 for method 1. The name field
// is the 13 bytes given, NUL-padded.
inline std::string arc_header(int method, const std::string& name, uint32_t packed, uint32_t unpacked,
                              uint16_t date, uint16_t time) {
  std::string h;
  h.push_back('\x1A');
  h.push_back(static_cast<char>(method));
  std::string field = name.substr(0, 13);
  field.resize(13, '\0');
  h += field;
  put_le(&h, packed, 4);
  put_le(&h, date, 2);
  put_le(&h, time, 2);
  put_le(&h, 0x1234, 2);
  if (method != 1) put_le(&h, unpacked, 4);
  return h;
}

// A header followed by its packed bytes (zeros).
inline std::string arc_member(int method, const std::string& name, uint32_t packed, uint32_t unpacked,
                              uint16_t date, uint16_t time) {
  return arc_header(method, name, packed, unpacked, date, time) + std::string(packed, '\0');
}

inline std::string arc_end() { return std::string("\x1A\x00", 2); }

// Runs Debian's arc in a folder: "arc <command> <archive> <files...>".
inline int run_arc(const std::string& folder, const std::string& command, const std::string& archive,
                   const std::vector<std::string>& files) {
  std::string line = "cd '" + folder + "' && arc " + command + " '" + archive + "'";
  for (const std::string& f : files) line += " '" + f + "'";
  line += " >/dev/null 2>&1";
  return std::system(line.c_str());
}

// Deterministic bytes for arc to compress.
inline std::string noise(size_t n, uint32_t seed, const char* alphabet = nullptr) {
  std::string s;
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    uint8_t b = static_cast<uint8_t>(x >> 16);
    if (alphabet) b = static_cast<uint8_t>(alphabet[b % std::char_traits<char>::length(alphabet)]);
    s.push_back(static_cast<char>(b));
  }
  return s;
}

}  // namespace listing_test
