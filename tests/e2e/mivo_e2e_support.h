// Small helpers of the end-to-end tests that run mivo itself: a temporary
// folder, archives made by Debian's arc, the terminal's modes after a run.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

inline void write_file(const std::string& path, const std::string& text, bool executable = false) {
  std::ofstream(path, std::ios::binary) << text;
  if (executable)
    std::filesystem::permissions(path, std::filesystem::perms::owner_all |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
}

// A folder under /tmp that goes away with the object.
struct TempFolder {
  TempFolder() {
    char tmpl[] = "/tmp/mivo-e2e-XXXXXX";
    if (mkdtemp(tmpl) != nullptr) path = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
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
    names += " " + quote(name);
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

// The terminal modes that stty -a wrote into the file are the normal ones.
inline void expect_normal_modes(const std::string& stty_file) {
  std::string stty;
  ASSERT_TRUE(eventually([&] {
    stty = slurp(stty_file);
    return !stty.empty();
  })) << "stty did not run";
  std::istringstream words(stty);
  std::string w;
  bool echo = false, icanon = false;
  while (words >> w) {
    if (w.back() == ';') w.pop_back();
    if (w == "echo") echo = true;
    if (w == "icanon") icanon = true;
  }
  EXPECT_TRUE(echo) << stty;
  EXPECT_TRUE(icanon) << stty;
}

}  // namespace mivo_e2e
