#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "tools/tools.h"

namespace {

bool is_program(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// DOS runs FOO.COM, FOO.EXE and FOO.BAT when FOO is typed; here the
// programs have no such ending, so the ending of the word is dropped.
std::string without_dos_ending(const std::string& word) {
  if (word.size() > 4 && word[word.size() - 4] == '.') {
    std::string ending = upper_ascii(word.substr(word.size() - 3));
    if (ending == "COM" || ending == "EXE" || ending == "BAT") return word.substr(0, word.size() - 4);
  }
  return word;
}

}  // namespace

std::string find_command(const std::string& word, const std::vector<std::string>& folders) {
  if (word.empty() || word.find('/') != std::string::npos) return "";
  const std::string stem = without_dos_ending(word);
  for (const std::string& folder : folders) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) continue;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
      if (equal_ignoring_case(e->d_name, stem)) names.push_back(e->d_name);
    }
    closedir(dir);
    // When several names differ only in case, the one typed wins, then the
    // lower-case one, then the first in byte order.
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
      auto rank = [&](const std::string& n) { return n == stem ? 0 : n == lower_ascii(stem) ? 1 : 2; };
      return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });
    for (const std::string& name : names) {
      std::string path = folder + "/" + name;
      if (is_program(path)) return path;
    }
  }
  return "";
}

std::vector<std::string> path_folders() {
  std::vector<std::string> folders;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return folders;
  std::string entry;
  for (const char* p = path;; ++p) {
    if (*p == ':' || *p == '\0') {
      // An empty entry would mean the working directory, which the
      // interpreter does not search.
      if (!entry.empty()) folders.push_back(entry);
      entry.clear();
      if (*p == '\0') break;
    } else {
      entry.push_back(*p);
    }
  }
  return folders;
}

std::string own_folder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == 0 ? "/" : exe.substr(0, slash);
}

std::string find_on_path(const std::string& name) {
  for (const std::string& folder : path_folders()) {
    std::string path = folder + "/" + name;
    if (is_program(path)) return path;
  }
  return "";
}
