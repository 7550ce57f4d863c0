// What every test's own folder needs, the lowest of the tests' support,
// which links nothing: the fixtures of every layer build on it.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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

// A test's own folder, removed with the object.
struct TestFolder {
  explicit TestFolder(const std::string& prefix) : path(make_test_folder(prefix)) {}
  ~TestFolder() { remove_test_folder(path); }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  std::string path;
};

// The names in a host folder, the hidden ones included, in byte order.
inline std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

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
