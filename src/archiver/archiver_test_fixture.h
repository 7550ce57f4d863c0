// Test support for the archiver's tests (header only: every .cpp of the
// folder that is not a test goes into the library). A COMSPEC that records
// the command lines it is given, ARC archives written byte by byte, and the
// two list screens set up as the shell sets them up.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dos/find.h"
#include "listing/archive_reader.h"
#include "listing/archive_screen.h"
#include "listing/directory_screen.h"
#include "listing/file_table.h"
#include "screen/sound.h"
#include "listing/listing_test_support.h"
#include "screen/video.h"
#include "state/globals.h"
#include "support/fixture.h"

struct ArcMember {
  std::string name;
  std::string data;
};

// CRC-16 of the member data as ARC stores it.
inline uint16_t arc_crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// An archive of stored (method 2) members with an end marker.
inline std::string arc_bytes(const std::vector<ArcMember>& members) {
  std::string out;
  auto put16 = [&out](uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  for (const ArcMember& m : members) {
    out.push_back(0x1A);
    out.push_back(2);
    char name[13] = {};
    std::strncpy(name, m.name.c_str(), 12);
    out.append(name, 13);
    put32(static_cast<uint32_t>(m.data.size()));
    put16((8u << 9) | (3u << 5) | 5u);  // 5 Mar 1988
    put16((12u << 11) | (34u << 5));
    put16(arc_crc16(m.data));
    put32(static_cast<uint32_t>(m.data.size()));
    out += m.data;
  }
  out.push_back(0x1A);
  out.push_back(0);
  return out;
}

class ArchiverTest : public MivoTest {
 protected:
  void SetUp() override {
    MivoTest::SetUp();
    map_drives(true, "");
    log_path = root + "/commands.log";
    watch_log_path = root + "/watch.log";
    comspec_path = root + "/comspec.sh";
    // $2 is the command line; WATCH names a host folder (a pattern) whose
    // presence during the run is noted; REPLACE_FROM is copied over REPLACE_TO, as
    // an archiver would change the archive.
    write_file(comspec_path,
               "#!/bin/sh\n"
               "line=$2\n"
               "printf '%s\\n' \"$2\" >> '" + log_path + "'\n"
               "printf '%s %s\\n' \"$#\" \"$1\" >> '" + log_path + ".argv'\n"
               "for w in $WATCH; do if [ -d \"$w\" ]; then printf '%s\\n' \"$2\" >> '" +
                   watch_log_path + "'; fi; done\n"
               "if [ -n \"$REPLACE_FROM\" ]; then cp \"$REPLACE_FROM\" \"$REPLACE_TO\"; fi\n"
               // With EXTRACT set, PKXARC -R leaves each named member (or
               // the names of EXTRACT_ALL, or files named as EXTRACT_AS
               // says) in the folder, as the extractor would; drive
               // letters are the folders c and d of the root.
               "if [ -n \"$EXTRACT\" ]; then case \"$2\" in 'PKXARC -R '*)\n"
               "  set -f; set -- $2; shift 3\n"
               "  dir=$(printf '%s' \"$1\" | tr 'A-Z\\\\' 'a-z/'); dir='" + root + "/'${dir%%:*}${dir#?:}; shift\n"
               "  [ $# -eq 0 ] && set -- $EXTRACT_ALL\n"
               "  [ -n \"$EXTRACT_AS\" ] && set -- $EXTRACT_AS\n"
               "  for n; do printf 'x' > \"$dir/$(printf '%s' \"$n\" | tr 'A-Z' 'a-z')\"; done;;\n"
               "esac; fi\n"
               // With R_STATUS set, PKXARC -R ends with that status (after
               // it left its files), as after a failure or a Ctrl-C.
               "case \"$line\" in 'PKXARC -R '*) [ -n \"$R_STATUS\" ] && exit \"$R_STATUS\";; esac\n"
               "exit 0\n");
    chmod_x(comspec_path);
    save_env("COMSPEC");
    save_env("WATCH");
    save_env("REPLACE_FROM");
    save_env("REPLACE_TO");
    save_env("PAGER");
    save_env("EXTRACT");
    save_env("EXTRACT_ALL");
    save_env("R_STATUS");
    save_env("EXTRACT_AS");
    save_env("TMPDIR");
    save_env("MIVO_DRIVES");
    setenv("COMSPEC", comspec_path.c_str(), 1);
    unsetenv("WATCH");
    unsetenv("REPLACE_FROM");
    unsetenv("EXTRACT");
    unsetenv("EXTRACT_ALL");
    unsetenv("R_STATUS");
    unsetenv("EXTRACT_AS");
  }

  void TearDown() override {
    for (auto& [name, value] : saved_env) {
      if (value.first)
        setenv(name.c_str(), value.second.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    MivoTest::TearDown();
  }

  void chmod_x(const std::string& path) { ::chmod(path.c_str(), 0755); }

  void save_env(const char* name) {
    const char* v = getenv(name);
    saved_env.push_back({name, {v != nullptr, v ? v : ""}});
  }

  static std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
  }
  // The work folder of this run has a name of its own each time; the
  // command lines show it as "@*".
  static std::string any_work_folder(std::string line) {
    for (size_t at = line.find("\\@"); at != std::string::npos; at = line.find("\\@", at + 1)) {
      const size_t end = at + 9;
      if (end <= line.size() && is_work_folder_name(line.substr(at + 1, 8), true) &&
          (end == line.size() || line[end] == '\\' || line[end] == ' '))
        line.replace(at + 1, 8, "@*");
    }
    return line;
  }
  static std::vector<std::string> any_work_folder(std::vector<std::string> lines) {
    for (std::string& line : lines) line = any_work_folder(line);
    return lines;
  }
  std::vector<std::string> commands() const { return any_work_folder(lines_of(log_path)); }
  std::vector<std::string> argv_log() const { return lines_of(log_path + ".argv"); }
  std::vector<std::string> watched() const { return any_work_folder(lines_of(watch_log_path)); }

  // A list of DOS names as the active file list (FileTable), unsorted.
  void set_file_entries(const std::vector<std::string>& names) {
    FileTable.clear();
    for (const std::string& name : names) FileTable.push_back(listing_test::listed_file(name));
    ListView.count = static_cast<int>(names.size());
  }
  // The file list of the files that match the pattern, as the scan reads it.
  void list_files(const std::string& pattern) {
    ASSERT_TRUE(SourceSpec.assign(pattern.c_str()));
    dos_forget_folders();
    scan_directory();
  }
  void set_member_entries(const std::vector<std::string>& names) {
    MemberTable.clear();
    for (const std::string& name : names) MemberTable.push_back(listing_test::listed_member(name));
    ListView.count = static_cast<int>(names.size());
  }

  void tag(TagTable& tags, std::initializer_list<int> entries) {
    for (int i : entries) {
      tags.flags[i] = 1;
      ++ShellState.tagged_count;
    }
  }

  // The file list of dir as start-up shows it, with the bar on entry
  // `selected` (on the first page).
  void show_file_list(const char* list_dir, const char* search_spec, int selected = 0) {
    EXPECT_TRUE(ListDir.assign(list_dir));
    EXPECT_TRUE(SourceSpec.assign(search_spec));
    scan_directory();
    ListView.selected = static_cast<int16_t>(selected);
    ListView.bar_row = static_cast<int16_t>(kListFirstRow + selected);
    ListView.top = 0;
    ListView.line_width = kFileLineWidth;
    set_modes({ShellMode::FileList});
    draw_directory_screen(FileTags);
  }

  // The member list of an archive opened from the file list of list_dir.
  void show_archive(const char* list_dir, const char* archive, int selected = 0) {
    EXPECT_TRUE(ListDir.assign(list_dir));
    EXPECT_TRUE(SourceSpec.assign(archive));
    set_modes({ShellMode::FileList, ShellMode::Archive});
    read_archive_directory();
    ListView.text_col = 7;
    ListView.line_width = kMemberLineWidth;
    draw_archive_screen(MemberTags);
    ListView.selected = static_cast<int16_t>(selected);
    ListView.bar_row = static_cast<int16_t>(kListFirstRow + selected);
  }

  void write_arc(const std::string& host_path, const std::vector<std::string>& names) {
    std::vector<ArcMember> members;
    for (const std::string& n : names) members.push_back({n, "text of " + n + "\n"});
    write_file(host_path, arc_bytes(members));
  }

  // The message row as the error style draws it, seen at the beep.
  std::string message_seen() const {
    const VideoMemory& v = sound_last_beep_screen();
    std::string row;
    for (int c = 0; c < 80; ++c) {
      if (v.cells[24][c].attr == 0x4E) row.push_back(static_cast<char>(v.cells[24][c].ch));
    }
    return row;
  }

  static std::string screen_dump() {
    std::string s(reinterpret_cast<const char*>(&Video.cells), sizeof Video.cells);
    return s;
  }

  // Cells of a row against text and one attribute code a cell:
  // c 0x03, C 0x0B, G 0x0A, R 0x0C, r 0x04, Y 0x0E, T 0x4E, B 0x09.
  void expect_cells(int r, int c, const std::string& text, const std::string& codes) {
    ASSERT_EQ(text.size(), codes.size());
    EXPECT_EQ(video_text(r, c, static_cast<int>(text.size())), text) << "row " << r;
    for (size_t i = 0; i < codes.size(); ++i) {
      int want = codes[i] == 'c' ? 0x03 : codes[i] == 'C' ? 0x0B : codes[i] == 'G' ? 0x0A : codes[i] == 'R' ? 0x0C
               : codes[i] == 'r' ? 0x04 : codes[i] == 'Y' ? 0x0E : codes[i] == 'T' ? 0x4E : 0x09;
      EXPECT_EQ(video_attr(r, c + static_cast<int>(i)), want) << "row " << r << " column " << c + static_cast<int>(i);
    }
  }
  static std::string rep(char ch, size_t n) { return std::string(n, ch); }
  static std::string box_top() { return "\xDA" + rep('\xC4', 41) + "\xBF"; }
  static std::string box_middle(const std::string& inside) {
    return "\xB3" + inside + rep(' ', 41 - inside.size()) + "\xB3";
  }
  static std::string box_bottom() { return "\xC0" + rep('\xC4', 41) + "\xD9"; }

  std::string log_path;
  std::string watch_log_path;
  std::string comspec_path;
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_env;
};
