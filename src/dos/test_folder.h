// A real temporary folder mapped as C: (c/) and D: (d/) for the DOS layer's
// own tests, which link nothing above it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <time.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dos/dos.h"

// What every fixture's folder and clock share, the lowest of the tests'
// support: the other fixtures build on these.

// A new folder under /tmp named prefix and six random characters; "" when
// none could be made.
inline std::string make_test_folder(const std::string& prefix) {
  std::string tmpl = "/tmp/" + prefix + "XXXXXX";
  return mkdtemp(tmpl.data()) != nullptr ? tmpl : "";
}

// Removes a test's folder with all it holds, read-only entries included.
// A link is changed as a link: what it points to, outside the folder, is
// never touched.
inline void remove_test_folder(const std::string& root) {
  if (root.empty()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_symlink(ec)) continue;  // removed as it is
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
  }
  fs::remove_all(root, ec);
}

// The host clock of a test, for the age of a file's stamp: it stands at
// the moment the test began until the test moves it, however slowly the
// test runs.
inline struct timespec& test_host_now() {
  static struct timespec now = {};
  return now;
}
inline void start_test_host_clock() {
  clock_gettime(CLOCK_REALTIME, &test_host_now());
  dos_set_host_clock([] { return test_host_now(); });
}
inline void advance_test_host_clock(int milliseconds) {
  struct timespec& now = test_host_now();
  const long long ns = now.tv_nsec + milliseconds * 1000000LL;
  now.tv_sec += static_cast<time_t>(ns / 1000000000LL);
  now.tv_nsec = static_cast<long>(ns % 1000000000LL);
}
inline void stop_test_host_clock() { dos_set_host_clock(nullptr); }

// Local Unix time of a calendar moment.
inline int64_t local_time(int year, int month, int day, int hour, int minute, int second) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&t));
}

class DosFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A valid 8.3 name keeps its own DOS name under C=/, whatever other
    // folders come and go in /tmp while the tests run.
    root = make_test_folder("md");
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root + "/c");
    std::filesystem::create_directories(root + "/d");
    map("");
    start_test_host_clock();
  }

  void TearDown() override {
    stop_test_host_clock();
    remove_test_folder(root);
  }

  // Maps C: and D:; cwd_rel is the working directory inside c/.
  void map(const std::string& cwd_rel) {
    std::string m = "C=" + root + "/c;D=" + root + "/d";
    std::string error;
    ASSERT_TRUE(dos_set_drives(m.c_str(), (root + "/c/" + cwd_rel).c_str(), &error)) << error;
  }

  std::string c(const std::string& rel) const { return root + "/c/" + rel; }

  static void write(const std::string& host, const std::string& content = "x", int64_t mtime = 0) {
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << content;
    if (mtime != 0) {
      struct utimbuf t = {static_cast<time_t>(mtime), static_cast<time_t>(mtime)};
      utime(host.c_str(), &t);
    }
  }

  static std::string read(const std::string& host) {
    std::ifstream f(host, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  static bool exists(const std::string& host) {
    struct stat st;
    return lstat(host.c_str(), &st) == 0;
  }

  static void read_only(const std::string& host) { chmod(host.c_str(), 0444); }

  std::string root;
};
