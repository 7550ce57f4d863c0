// What the end-to-end tests that run mivo itself share: the programs, a
// temporary folder, archives made by Debian's arc, the pane read back cell
// by cell with its colours, the terminal's modes after a run.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/tmux_session.h"
#include "support/fixture.h"

namespace mivo_e2e {

inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline const std::string kMivo = MIVO_BIN_DIR "/mivo";
inline const std::string kMivoCmd = MIVO_TOOLS_DIR "/mivo-cmd";

inline std::string run_output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The member names an independent reader finds in an archive, upper case.
inline std::set<std::string> members_per_nomarch(const std::string& archive) {
  std::set<std::string> names;
  std::istringstream lines(run_output("nomarch -l " + quote(archive) + " 2>/dev/null"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name;
    if (!(words >> name)) continue;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    names.insert(name);
  }
  return names;
}

// One cell of the pane: its character (UTF-8) and colours, -1 for the
// terminal's default.
struct PaneCell {
  std::string ch;
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
};
using Pane = std::vector<std::vector<PaneCell>>;

inline void apply_sgr(const std::vector<int>& codes, PaneCell* pen) {
  if (codes.empty()) *pen = PaneCell{};
  for (size_t i = 0; i < codes.size(); ++i) {
    const int c = codes[i];
    if (c == 0) {
      *pen = PaneCell{};
    } else if (c == 1) {
      pen->bold = true;
    } else if (c == 22) {
      pen->bold = false;
    } else if (c == 5) {
      pen->blink = true;
    } else if (c == 25) {
      pen->blink = false;
    } else if (c >= 30 && c <= 37) {
      pen->fg = c - 30;
    } else if (c >= 90 && c <= 97) {
      pen->fg = c - 90 + 8;
    } else if (c == 39) {
      pen->fg = -1;
    } else if (c >= 40 && c <= 47) {
      pen->bg = c - 40;
    } else if (c >= 100 && c <= 107) {
      pen->bg = c - 100 + 8;
    } else if (c == 49) {
      pen->bg = -1;
    } else if ((c == 38 || c == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (c == 38 ? pen->fg : pen->bg) = codes[i + 2];
      i += 2;
    } else if ((c == 38 || c == 48) && i + 4 < codes.size() && codes[i + 1] == 2) {
      i += 4;
    }
  }
}

// The pane from capture-pane -e.
inline Pane parse_pane(const std::string& s) {
  Pane pane(1);
  PaneCell pen;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 0x1B && i + 1 < s.size() && s[i + 1] == '[') {
      size_t j = i + 2;
      std::vector<int> codes;
      int n = -1;
      while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';')) {
        if (s[j] == ';') {
          codes.push_back(n < 0 ? 0 : n);
          n = -1;
        } else {
          n = (n < 0 ? 0 : n * 10) + (s[j] - '0');
        }
        ++j;
      }
      if (n >= 0) codes.push_back(n);
      if (j < s.size() && s[j] == 'm') apply_sgr(codes, &pen);
      i = j + 1;
    } else if (c == 0x1B) {
      i += 2;
    } else if (c == '\n') {
      pane.emplace_back();
      ++i;
    } else {
      size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      PaneCell cell = pen;
      cell.ch = s.substr(i, len);
      pane.back().push_back(cell);
      i += len;
    }
  }
  return pane;
}

// ANSI colours of the PC attributes in use: red and blue backgrounds of the
// bar, light cyan and light red text (bright, or bold on eight colours).
// The rows one character a cell, 80 wide; box and other non-ASCII glyphs as '~'.
inline std::vector<std::string> pane_rows(const Pane& pane) {
  std::vector<std::string> out;
  for (const auto& cells : pane) {
    std::string line;
    for (const PaneCell& c : cells) line += c.ch.size() == 1 ? c.ch[0] : '~';
    line.resize(80, ' ');  // the capture drops trailing blanks
    out.push_back(line);
  }
  return out;
}

// A copy of one cell, the default cell outside what the capture held.
inline PaneCell pane_cell(const Pane& p, int r, int c) {
  if (r < 0 || c < 0 || r >= static_cast<int>(p.size()) || c >= static_cast<int>(p[r].size())) return PaneCell{};
  return p[r][c];
}

constexpr int kRed = 1, kBlue = 4, kCyan = 6;
inline bool light_red(const PaneCell& c) { return c.fg == 9 || (c.fg == kRed && c.bold); }
inline bool light_cyan(const PaneCell& c) { return c.fg == 14 || (c.fg == kCyan && c.bold); }

inline void write_file(const std::string& path, const std::string& text, bool executable = false) {
  std::ofstream(path, std::ios::binary) << text;
  if (executable)
    std::filesystem::permissions(path, std::filesystem::perms::owner_all |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
}

// A folder under /tmp that goes away with the object.
struct TempFolder : TestFolder {
  TempFolder() : TestFolder("mivo-e2e-") {}
};

// An archive made by arc in folder from the files given (name, text), with
// a fixed date; true when arc succeeded.
inline bool make_archive(const std::string& folder, const std::string& archive,
                         const std::vector<std::pair<std::string, std::string>>& files) {
  const std::string work = folder + "/.make-" + archive;
  std::filesystem::create_directories(work);
  std::string names;
  for (const auto& [name, text] : files) {
    write_file(work + "/" + name, text);
    names.append(" ").append(quote(name));
  }
  const std::string cmd = "cd " + quote(work) + " && touch -d '2020-01-02 10:30'" + names + " && arc a " +
                          quote("../" + archive) + names + " >/dev/null 2>&1";
  const bool ok = std::system(cmd.c_str()) == 0;
  std::filesystem::remove_all(work);
  return ok;
}

// Waits until the check holds; true when it did.
inline bool eventually(const std::function<bool()>& check, int timeout_ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return check();
}

// A normal end: status 0, the farewell, and the exit note exactly when
// mivo read seconds 51 to 55 of the clock. The
// wall clock read before the key and after the end brackets mivo's read:
// when no second between them, or every one, lies in 51 to 55, that alone
// fixes the status; otherwise the note shown does.
inline void expect_normal_end(TmuxSession& session, const std::string& key) {
  auto second_of = [](std::time_t t) {
    std::tm local;
    localtime_r(&t, &local);
    return local.tm_sec;
  };
  const std::time_t before = std::time(nullptr);
  session.send_keys(key);
  const int status = session.wait_exit(8000);
  const std::time_t after = std::time(nullptr);
  ASSERT_TRUE(session.wait_for("Thanks for using MIVO!")) << session.screen_text();
  const bool note = session.screen_text().find("Keep your archives safe!") != std::string::npos;
  EXPECT_EQ(status, 0) << session.screen_text();
  int in_window = 0;
  for (std::time_t t = before; t <= after; ++t) in_window += second_of(t) >= 51 && second_of(t) <= 55;
  const int seconds = static_cast<int>(after - before) + 1;
  if (in_window == 0) {
    EXPECT_FALSE(note) << "the note outside seconds 51 to 55";
  } else if (in_window == seconds) {
    EXPECT_TRUE(note) << "no note in seconds 51 to 55";
  }
}

// Does the output of stty -a show a terminal in its normal mode: echo,
// whole lines and the signal keys?
inline bool cooked(const std::string& stty) {
  std::istringstream words(stty);
  std::string w;
  bool echo = false, icanon = false, isig = false;
  while (words >> w) {
    if (w.back() == ';') w.pop_back();
    if (w == "echo") echo = true;
    if (w == "icanon") icanon = true;
    if (w == "isig") isig = true;
  }
  return echo && icanon && isig;
}

// The terminal modes that stty -a wrote into the file are the normal ones.
inline void expect_normal_modes(const std::string& stty_file) {
  std::string stty;
  ASSERT_TRUE(eventually([&] {
    stty = slurp(stty_file);
    return !stty.empty();
  })) << "stty did not run";
  EXPECT_TRUE(cooked(stty)) << stty;
}

}  // namespace mivo_e2e
