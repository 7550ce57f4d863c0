// The one fixture for the program's state: a temporary folder mapped as
// drive C: (and D: on request), a scripted keyboard, captured standard
// output, fresh video memory, fresh globals and the test clock (the time
// of day, and the host's time that stands still, for stamps).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "dos/test_folder.h"
#include "state/globals.h"

class MivoTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Maps C: to the temporary folder's c/ and, when asked, D: to its d/;
  // cwd_rel is the host working directory inside c/ ("" for the root).
  void map_drives(bool with_d = false, const std::string& cwd_rel = "");

  // Host paths inside drive C: or D:.
  std::string host_c(const std::string& rel) const;
  std::string host_d(const std::string& rel) const;

  // Files on the host, given a host path; mtime is a Unix time (local).
  void write_file(const std::string& host_path, const std::string& content, int64_t mtime = 0);
  std::string read_file(const std::string& host_path) const;
  bool exists(const std::string& host_path) const;
  void make_dir(const std::string& host_path);

  // Keys: text as plain bytes; ext(scan) for an extended key.
  void keys(const char* text);
  void key(int byte);
  void ext(int scan);

  // Screen
  std::string row(int r) const;              // 80 characters
  std::string text(int r, int c, int n) const;
  uint8_t attr(int r, int c) const;

  // The test clock: a time of day that moves 10 hundredths at every read,
  // from 12:34:10.00 unless set; the pause's sleep does nothing, so a pause
  // of 2.3 seconds is 23 reads and no wait.
  static void set_clock(int hour, int minute, int second);
  // Hundredths from the first clock read after forget_pauses() (or the
  // start of the test) to the latest: the length of the pauses between.
  static int paused();
  static void forget_pauses();

  // The command loops that run, outermost first, set or read whole.
  static void set_modes(std::initializer_list<ShellMode> modes);
  static std::vector<ShellMode> modes();

  // Runs f, which must end the program; returns the status.
  int exit_status(const std::function<void()>& f);

  std::string out;  // standard output of the program during the test
  std::string root;  // the temporary folder
};

// Is it the name of one of MIVO's work folders: "@" and seven characters,
// lower case on the host, upper case as DOS shows it?
bool is_work_folder_name(const std::string& name, bool upper);
// MIVO's work folders in a host folder.
std::vector<std::string> work_folders_in(const std::string& host_dir);
