// What the end-to-end tests of the archive and file operations share: a
// folder mapped as drive C, mivo started in tmux with the real tools, and
// the pane read back cell by cell with its colours.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/mivo_e2e_support.h"
#include "e2e/tmux_session.h"

namespace ops_e2e {

using namespace mivo_e2e;

namespace fs = std::filesystem;

class OpsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = make_test_folder("mivo-e2e-ops-");
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ + "/work");
  }
  void TearDown() override {
    session_.reset();
    remove_test_folder(root_);
  }

  std::string host(const std::string& relative) { return root_ + "/" + relative; }

  // A file with a fixed modification time (2 January 2020, 10:30 local).
  void write_file(const std::string& relative, const std::string& content) {
    const std::string path = host(relative);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    std::tm t{};
    t.tm_year = 120;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 10;
    t.tm_min = 30;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
  }
  bool exists(const std::string& relative) { return fs::exists(host(relative)); }

  // mivo in the folder (relative to the root, which is drive C unless the
  // entries name the drives), with the argument text already quoted for sh
  // and its own mivo-cmd as COMSPEC.
  // The terminal's settings at its end go to stty.txt.
  // A runner ("setpriv ...") goes before mivo, for a run as another user,
  // who gets the programs copied to where that user can reach them.
  void start(const std::string& folder, const std::string& args, std::vector<std::string> env = {},
             const std::string& runner = "") {
    if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("MIVO_DRIVES=", 0) == 0; }))
      env.push_back("MIVO_DRIVES=C=" + root_);
    std::string mivo = kMivo, mivo_cmd = kMivoCmd;
    if (!runner.empty()) reachable_programs(&mivo, &mivo_cmd);
    env.push_back("COMSPEC=" + mivo_cmd);
    const std::string command = runner + (runner.empty() ? "" : " ") + quote(mivo) + (args.empty() ? "" : " " + args) + "; s=$?; stty -a > " +
                                quote(root_ + "/stty.txt") + "; (exit $s)";
    session_ = std::make_unique<TmuxSession>(command, host(folder), env);
  }

  // mivo and its tools copied below the root, in the layout of the build
  // (the tools found from mivo's own path), with every folder on the way
  // open to all: the build may lie in a folder that only its owner may
  // enter, a clone under mktemp -d or /root.
  void reachable_programs(std::string* mivo, std::string* mivo_cmd) {
    const fs::path bin = fs::path(MIVO_BIN_DIR).lexically_normal(), tools = fs::path(MIVO_TOOLS_DIR).lexically_normal();
    const fs::path base = bin.parent_path();
    const fs::path tools_rel = tools.lexically_relative(base);
    ASSERT_FALSE(tools_rel.empty() || *tools_rel.begin() == "..") << tools << " lies outside " << base;
    const fs::path copy = host(".programs");
    fs::create_directories(copy / bin.filename());
    fs::create_directories(copy / tools_rel);
    fs::copy_file(bin / "mivo", copy / bin.filename() / "mivo", fs::copy_options::overwrite_existing);
    for (const auto& tool : fs::directory_iterator(tools))
      fs::copy_file(tool.path(), copy / tools_rel / tool.path().filename(), fs::copy_options::overwrite_existing);
    for (fs::path p = copy / tools_rel; p.string().size() > root_.size(); p = p.parent_path()) chmod(p.c_str(), 0755);
    chmod((copy / bin.filename()).c_str(), 0755);
    chmod(root_.c_str(), 0755);
    *mivo = (copy / bin.filename() / "mivo").string();
    *mivo_cmd = (copy / tools_rel / "mivo-cmd").string();
  }

  // A PAGER that notes the file it is given and a copy of it, and the
  // terminal's settings while it runs in pager.stty, then ends.
  std::string make_logging_pager() {
    const std::string pager = host("pager.sh");
    std::ofstream(pager) << "#!/bin/sh\nstty -a > " << quote(host("pager.stty")) << "\nprintf '%s\\n' \"$1\" >> "
                         << quote(host("pager.log")) << "\ncat \"$1\" >> " << quote(host("pager.log")) << "\n";
    chmod(pager.c_str(), 0755);
    return pager;
  }

  // The program's end: its status, the text it left, and the terminal
  // back in its normal mode.
  void expect_end(int status, const std::string& text) {
    EXPECT_EQ(session_->wait_exit(8000), status);
    EXPECT_TRUE(session_->wait_for(text)) << session_->screen_text();
    expect_normal_modes(root_ + "/stty.txt");
  }

  Pane pane() { return parse_pane(session_->capture_escaped()); }
  std::vector<std::string> rows() {
    std::vector<std::string> out = pane_rows(pane());
    out.resize(25, std::string(80, ' '));
    return out;
  }
  std::string row(int r) { return rows()[static_cast<size_t>(r)]; }
  static PaneCell cell(const Pane& p, int r, int c) { return pane_cell(p, r, c); }

  // Operations wait for external programs: a longer wait than the default.
  static bool eventually(const std::function<bool()>& check, int timeout_ms = 8000) {
    return mivo_e2e::eventually(check, timeout_ms);
  }
  // Screen rows and columns counted from 0, as the pane has them.
  bool shows_at(int r, int c, const std::string& text) {
    return eventually([&] { return row(r).compare(static_cast<size_t>(c), text.size(), text) == 0; });
  }
  bool screen_shows(const std::string& text) {
    return eventually([&] { return session_->screen_text().find(text) != std::string::npos; });
  }
  bool screen_lacks(const std::string& text) {
    return eventually([&] { return session_->screen_text().find(text) == std::string::npos; });
  }
  // The logging pager's record: the file it got lies in a work folder of
  // the folder given, under the name given, and holds the text.
  bool shown_from_a_work_folder(const std::string& log, const std::string& folder, const std::string& name,
                                const std::string& text) {
    const std::string prefix = host(folder) + "/@";
    const std::string suffix = "/" + name + "\n";
    const size_t path_length = prefix.size() + 7 + suffix.size();
    return log.size() == path_length + text.size() && log.compare(0, prefix.size(), prefix) == 0 &&
           log.compare(prefix.size() + 7, suffix.size(), suffix) == 0 && log.substr(path_length) == text;
  }

  bool file_eventually(const std::string& relative, bool present) {
    return eventually([&] { return exists(relative) == present; });
  }

  // The bar over an entry of the file list (column 20) or of the member
  // list (column 10): light cyan on red, or light red on blue when tagged.
  bool plain_bar_on(int r, int col = 20) {
    return eventually([&] {
      const PaneCell c = cell(pane(), r, col);
      return c.bg == kRed && light_cyan(c);
    });
  }
  bool tagged_bar_on(int r, int col = 20) {
    return eventually([&] {
      const PaneCell c = cell(pane(), r, col);
      return c.bg == kBlue && light_red(c);
    });
  }
  bool tagged_entry_on(int r, int col = 20) {
    return eventually([&] {
      const PaneCell c = cell(pane(), r, col);
      return c.bg != kRed && c.bg != kBlue && light_red(c);
    });
  }
  // Exactly one bar on the list rows, on this one.
  bool only_bar_on(int r, int col = 20) {
    return eventually([&] {
      Pane p = pane();
      for (int i = 6; i <= 23; ++i) {
        const int bg = cell(p, i, col).bg;
        if ((bg == kRed || bg == kBlue) != (i == r)) return false;
      }
      return true;
    });
  }
  // The tag indicator in the top right corner; its last cell is the
  // border's, which the archive screen draws again.
  bool tag_indicator_shown() { return shows_at(1, 77, " T "); }
  bool tag_indicator_blank() { return shows_at(1, 77, "  "); }

  // Waits until mivo waits for a key with its screen drawn (after an
  // external run the whole screen is painted again) and gives its rows.
  std::vector<std::string> settled_rows() {
    EXPECT_FALSE(session_->settled("mivo").empty()) << "mivo never waited for a key";
    return rows();
  }

  void quit_with_esc() {
    expect_normal_end(*session_, "Escape");
    expect_normal_modes(root_ + "/stty.txt");
  }

  std::string dump() {
    std::string s;
    for (const std::string& r : rows()) s += r + "\n";
    return s;
  }

  std::string root_;
  std::unique_ptr<TmuxSession> session_;
};

}  // namespace ops_e2e
