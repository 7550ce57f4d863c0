#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "dos/environment.h"
#include "dos/names.h"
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
    std::string ending = dos_upper_string(word.substr(word.size() - 3));
    if (ending == "COM" || ending == "EXE" || ending == "BAT") return word.substr(0, word.size() - 4);
  }
  return word;
}

// The program of a case-insensitive name in one folder: the name as typed,
// then its lower-case form, then the first other spelling in byte order.
// The two likely spellings are tried before the folder is read.
std::string find_in_folder(const std::string& folder, const std::string& stem) {
  for (const std::string& name : {stem, dos_lower_string(stem)}) {
    if (is_program(folder + "/" + name)) return folder + "/" + name;
  }
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return "";
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    if (dos_equal_upper(e->d_name, stem) && e->d_name != stem && e->d_name != dos_lower_string(stem)) names.push_back(e->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (is_program(folder + "/" + name)) return folder + "/" + name;
  }
  return "";
}

}  // namespace

std::string find_command(const std::string& word, const std::vector<std::string>& folders) {
  if (word.empty() || word.find('/') != std::string::npos) return "";
  const std::string stem = without_dos_ending(word);
  // A folder named twice (/bin is often /usr/bin) is searched once.
  std::set<std::pair<dev_t, ino_t>> searched;
  for (const std::string& folder : folders) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !searched.insert({st.st_dev, st.st_ino}).second) continue;
    std::string program = find_in_folder(folder, stem);
    if (!program.empty()) return program;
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
  std::string exe = dos_self_executable();
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : exe.substr(0, slash);
}

std::string find_on_path(const std::string& name) {
  for (const std::string& folder : path_folders()) {
    std::string path = folder + "/" + name;
    if (is_program(path)) return path;
  }
  return "";
}
