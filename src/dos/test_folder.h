// A real temporary folder mapped as C: (c/) and D: (d/) for the DOS layer's
// own tests, which link nothing above it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dos/dos.h"
#include "support/unwritable.h"

class DosFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A valid 8.3 name keeps its own DOS name under C=/, whatever other
    // folders come and go in /tmp while the tests run.
    char tmpl[] = "/tmp/mdXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    std::filesystem::create_directories(root + "/c");
    std::filesystem::create_directories(root + "/d");
    map("");
  }

  void TearDown() override {
    free_unwritable(root);
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); ++it)
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root, ec);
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

inline int64_t local_unix_time(int year, int month, int day, int hour, int minute, int second) {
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
