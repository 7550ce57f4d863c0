/*
 * Turns DOS names into full paths, tests host paths, and makes and removes the tools' temporary
 * work folders. make_work_folder enters a new folder in work_folders together with its scratch
 * slot; remove_work_folder drops both entries, then deletes the tree.
 */
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "dos/fixed_text.h"
#include "dos/paths.h"
#include "dos/scratch.h"
#include "tools/tools.h"

namespace {

// The work folders made and not yet removed, with their scratch slots, so
// that a tool's end by a signal still removes them.
std::vector<std::pair<std::string, int>> work_folders;

}  // namespace

bool full_dos_path(const std::string& path, std::string* full) {
  PathText buf;
  if (!dos_canonical(path.c_str(), &buf)) return false;
  *full = buf.c_str();
  return true;
}

std::string join_dos(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '\\') return dir + name;
  return dir + "\\" + name;
}

bool host_is_folder(const std::string& host) {
  struct stat st;
  // stat follows links, so a link to a folder counts as one.
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool host_is_file(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string temp_folder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
}

bool make_work_folder(const std::string& parent, const char* tag, std::string* folder) {
  std::string pattern = parent + (parent.empty() || parent.back() != '/' ? "/" : "") + "." + tag + "-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, zero-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) return false;
  *folder = buf.data();
  work_folders.emplace_back(*folder, dos_scratch_add(folder->c_str()));
  return true;
}

void remove_work_folder(const std::string& folder) {
  for (size_t i = 0; i < work_folders.size(); ++i) {
    if (work_folders[i].first != folder) continue;
    dos_scratch_forget(work_folders[i].second);
    work_folders.erase(work_folders.begin() + static_cast<long>(i));
    break;
  }
  // With an error_code, remove_all reports file system errors without throwing; pkarc's Scratch
  // calls this from its destructor, where an escaping exception would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
