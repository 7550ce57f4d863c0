/*
 * Keeps the process-wide table of drive letters and host folders, and the number of the current
 * drive. set_drives serves both public setters: it parses the map into a fresh table, swaps that
 * in, then turns the working directory into a drive and a DOS folder on it. The swap comes first
 * because drive_of_host searches the global table, so a failure after it puts the previous table
 * back. The getters read what the last accepted map left.
 */
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "dos/dos_internal.h"
#include "dos/drives.h"
#include "dos/environment.h"
#include "dos/find.h"
#include "dos/fixed_text.h"
#include "dos/names.h"

namespace {

using dos_detail::Drive;

std::array<Drive, 26> g_drives;
// Stays 2 until a map is accepted, although drive_at gives nullptr for that number before then.
int g_current = 2;

// A path that realpath cannot resolve, such as a missing folder, comes back unchanged, so mapping
// one is not an error here.
std::string real_or_same(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf) != nullptr) return buf;
  return path;
}

// Works on the text alone and follows no links: "/tmp/x/../y/" becomes "/tmp/y". The size test
// keeps "/" from becoming empty.
std::string normal_folder(const std::string& folder) {
  std::string n = std::filesystem::path(folder).lexically_normal().string();
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  return n;
}

bool parse_map(const char* map, std::array<Drive, 26>* drives, std::string* error) {
  std::string text = map;
  size_t pos = 0;
  bool any = false;
  // The last entry sets pos to size + 1, which ends the loop. An empty map gives one empty entry,
  // which is skipped, and so fails below for want of a drive.
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(pos, end - pos);
    pos = end + 1;
    if (entry.empty()) continue;
    char letter = static_cast<char>(dos_upper(entry[0]));
    // The size is tested first because the later tests read entry[1] and entry[2]; "C=/" is the
    // shortest entry that passes.
    if (entry.size() < 3 || letter < 'A' || letter > 'Z' || entry[1] != '=' || entry[2] != '/') {
      *error = "MIVO_DRIVES: bad entry \"" + entry + "\" (expected a letter, = and an absolute folder, as C=/)";
      return false;
    }
    Drive& d = (*drives)[letter - 'A'];
    if (d.mapped) {
      *error = std::string("MIVO_DRIVES: drive ") + letter + ": is mapped twice";
      return false;
    }
    d.mapped = true;
    d.root = normal_folder(entry.substr(2));
    d.real_root = real_or_same(d.root);
    any = true;
  }
  if (!any) {
    *error = "MIVO_DRIVES: no drive is mapped";
    return false;
  }
  return true;
}

// The host components of path below root, when path lies inside root.
bool inside(const std::string& root, const std::string& path, std::vector<std::string>* rel) {
  // The slash test above the substr keeps "/tmp/xy" out of the root "/tmp/x". The rest may begin
  // with a slash; the split drops empty components, so "/a//b" gives a and b.
  std::string rest;
  if (root == "/") {
    rest = path;
  } else if (path == root) {
    rest = "";
  } else if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
    rest = path.substr(root.size());
  } else {
    return false;
  }
  rel->clear();
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t end = rest.find('/', pos);
    if (end == std::string::npos) end = rest.size();
    if (end > pos) rel->push_back(rest.substr(pos, end - pos));
    pos = end + 1;
  }
  return true;
}

}  // namespace

namespace dos_detail {

const Drive* drive_at(int drive) {
  if (drive < 0 || drive >= 26 || !g_drives[drive].mapped) return nullptr;
  return &g_drives[drive];
}

// The drive whose folder holds a host path (deepest mapping wins), with the
// path's components below that folder.
int drive_of_host(const std::string& real_path, std::vector<std::string>* rel) {
  int best = -1;
  size_t best_len = 0;
  std::vector<std::string> parts;
  for (int i = 0; i < 26; ++i) {
    const Drive& d = g_drives[i];
    if (!d.mapped || !inside(d.real_root, real_path, &parts)) continue;
    // Roots that hold the same path lie inside one another, so the longer is the deeper:
    // "/c/inner" beats "/c". With equal roots the lower letter stays.
    if (best < 0 || d.real_root.size() > best_len) {
      best = i;
      best_len = d.real_root.size();
      *rel = parts;
    }
  }
  return best;
}

}  // namespace dos_detail

namespace {

bool set_drives(const char* map, const char* host_cwd, bool cwd_is_real, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  std::array<Drive, 26> drives;
  if (map == nullptr || !parse_map(map, &drives, error)) return false;

  // Dropped once the map has parsed, and before any DOS name is looked up under the new drives.
  dos_detail::forget_folders();
  dos_detail::forget_aliases();
  std::array<Drive, 26> previous = g_drives;
  g_drives = drives;
  // C is preferred, then the lowest mapped letter. The loop needs no upper bound because parse_map
  // refuses a map without a drive.
  int current = g_drives[2].mapped ? 2 : -1;
  for (int i = 0; current < 0; ++i)
    if (g_drives[i].mapped) current = i;

  if (host_cwd != nullptr && host_cwd[0] != '\0') {
    std::string cwd = cwd_is_real ? std::string(host_cwd) : real_or_same(normal_folder(host_cwd));
    std::vector<std::string> rel;
    int drive = dos_detail::drive_of_host(cwd, &rel);
    std::vector<std::string> dos;
    if (drive < 0) {
      *error = "the working directory " + cwd + " is not inside any drive of MIVO_DRIVES";
      g_drives = previous;
      return false;
    }
    // Built without drive and leading backslash. The 3 in the length test stands for "C:\", so of
    // the 79 characters dir may take 76.
    std::string dir;
    bool named = dos_detail::dos_parts_of_host(g_drives[drive].root, rel, &dos);
    for (const std::string& p : dos) dir += (dir.empty() ? "" : "\\") + p;
    if (!named || dir.size() + 3 > kDosPathMax - 1) {
      *error = "the working directory " + cwd + " has no DOS path of at most 79 characters";
      g_drives = previous;
      return false;
    }
    g_drives[drive].cwd = dir;
    current = drive;
  }
  // Set last, so that a refused working directory leaves the current drive as it was.
  g_current = current;
  return true;
}

}  // namespace

bool dos_set_drives(const char* map, const char* host_cwd, std::string* error) {
  return set_drives(map, host_cwd, false, error);
}

// dos_getenv gives nullptr for an empty variable too, so that also means the default map.
// Inherited aliases are taken after set_drives, which forgets the aliases known before.
bool dos_init_drives(std::string* error) {
  const char* map = dos_getenv("MIVO_DRIVES");
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) {
    if (error != nullptr) *error = std::string("cannot read the working directory: ") + strerror(errno);
    return false;
  }
  // getcwd gives the folder's real path already: no link to resolve.
  if (!set_drives(map != nullptr ? map : "C=/", cwd, true, error)) return false;
  // Started by MIVO: its aliases hold here too.
  if (const char* fd = dos_getenv(dos_detail::kSharedAliasesVariable))
    dos_detail::take_shared_aliases(static_cast<int>(std::strtol(fd, nullptr, 10)));
  return true;
}

bool dos_drive_valid(int drive) { return dos_detail::drive_at(drive) != nullptr; }

int dos_current_drive() { return g_current; }

bool dos_current_dir(int drive, PathText* dir) {
  const Drive* d = dos_detail::drive_at(drive);
  return d != nullptr && dir != nullptr && dir->assign(d->cwd.c_str());
}
