// A real temporary folder mapped as C: (c/) and D: (d/) for the DOS layer's
// own tests, which link nothing above it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dos/drives.h"
#include "dos/time.h"
#include "support/temp_folder.h"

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
#include "support/unwritable.h"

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
    free_unwritable(root);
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

  static void read_only(const std::string& host) { make_unwritable(host); }

  std::string root;
};
