#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos_internal.h"
#include "dos/find.h"
#include "dos/fixed_text.h"
#include "dos/names.h"
#include "dos/paths.h"
#include "dos/target.h"
#include "dos/time.h"

namespace {

bool exists(const std::string& host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0;
}

// The host name of one DOS component in a host folder, or "" when none.
std::string find_in_folder(const std::string& folder, const struct stat& st, const std::string& dos_name) {
  using dos_detail::FolderCursor;
  dos_detail::Listing listing = dos_detail::list_folder(folder, st);
  if (!listing) return "";
  if (dos_valid_83(dos_name.c_str()))
    if (const char* host = dos_detail::first_upper_alike(*listing, dos_name.c_str())) return host;
  char dos[13];
  for (FolderCursor c(*listing); !c.done(); c.next()) {
    c.dos(dos);
    if (dos_name == dos) return c.host();
  }
  return "";
}

}  // namespace

namespace dos_detail {

std::string host_join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool dos_join_into(const std::string& dos_folder, const char* name, PathText* out) {
  std::string path = dos_folder;
  if (path.empty() || path.back() != '\\') path += '\\';
  path += name;
  return out->assign(path.c_str());
}

namespace {

struct CachedFolder {
  std::string path;
  dev_t dev;
  ino_t ino;
  struct timespec mtime;
  Listing listing;
};

// A few listings of the current command, so that a walk down a path and a
// run of lookups in one folder list and alias each folder once. Across
// commands nothing is kept: a file system with coarse stamps (FAT's two
// seconds) can change a folder and leave its stamp as it was.
constexpr size_t kCachedFolders = 16;
std::vector<CachedFolder> folder_cache;

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Within the command too, a change made in the same clock tick as the
// listing could keep the old stamp: a listing is kept only when the
// folder's stamp is clearly older than the listing itself.
bool stamp_settled(const struct timespec& mtime) {
  const struct timespec now = dos_host_time();
  int64_t age_ns = (static_cast<int64_t>(now.tv_sec) - mtime.tv_sec) * 1000000000LL + (now.tv_nsec - mtime.tv_nsec);
  return age_ns > 50LL * 1000000LL;
}

// A name's first eight bytes as one number, in byte order (a shorter name
// padded with zeros): most names of a folder differ within them, so the sort
// compares numbers and only rarely the names.
uint64_t name_prefix(const char* name) {
  uint64_t v = 0;
  for (int i = 0; i < 8 && name[i] != '\0'; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(name[i])) << (56 - 8 * i);
  return v;
}

struct SortKey {
  uint64_t prefix;
  uint32_t at;  // the entry's type byte in the names as read
};

Listing read_folder(const std::string& folder, const struct stat& st) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return nullptr;
  // As read: each entry's type, name and NUL; and where each begins.
  std::string read;
  std::vector<SortKey> keys;
  while (struct dirent* e = readdir(dir)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    size_t len = strlen(e->d_name);
    // Offsets are 32 bits: a folder whose names alone pass 4 GiB is
    // listed as far as they reach.
    if (read.size() + len + 2 > UINT32_MAX) break;
    keys.push_back({name_prefix(e->d_name), static_cast<uint32_t>(read.size())});
    read.push_back(static_cast<char>(e->d_type));
    read.append(e->d_name, len + 1);
  }
  closedir(dir);
  const char* text = read.c_str();
  std::sort(keys.begin(), keys.end(), [text](const SortKey& a, const SortKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    // Alike in their first eight bytes: both are that long, or the same.
    return strcmp(text + a.at + 1, text + b.at + 1) < 0;
  });
  auto names = std::make_shared<std::string>();
  names->reserve(read.size());
  for (const SortKey& k : keys) names->append(text + k.at, strlen(text + k.at + 1) + 2);
  // What is done with goes before the naming, so that the peak stays low.
  auto listing = std::make_shared<FolderListing>();
  listing->count = static_cast<uint32_t>(keys.size());
  listing->folder_known = true;
  listing->dev = st.st_dev;
  listing->ino = st.st_ino;
  std::string().swap(read);
  std::vector<SortKey>().swap(keys);
  listing->names = std::move(names);
  return listing;
}

}  // namespace

void forget_folders() { folder_cache.clear(); }

Listing list_folder(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return nullptr;
  return list_folder(folder, st);
}

Listing list_folder(const std::string& folder, const struct stat& st) {
  for (auto it = folder_cache.begin(); it != folder_cache.end(); ++it) {
    if (it->path != folder) continue;
    if (it->dev == st.st_dev && it->ino == st.st_ino && same_time(it->mtime, st.st_mtim)) return it->listing;
    folder_cache.erase(it);
    break;
  }
  Listing listing = read_folder(folder, st);
  if (listing && stamp_settled(st.st_mtim)) {
    if (folder_cache.size() == kCachedFolders) folder_cache.erase(folder_cache.begin());
    folder_cache.push_back({folder, st.st_dev, st.st_ino, st.st_mtim, listing});
  }
  return listing;
}

bool host_of_parts(const DosParts& parts, bool last_may_miss, std::string* host) {
  const Drive* d = drive_at(parts.drive);
  if (d == nullptr) return false;
  std::string path = d->root;
  for (size_t i = 0; i < parts.parts.size(); ++i) {
    const std::string& part = parts.parts[i];
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::string name = find_in_folder(path, st, part);
    if (name.empty()) {
      if (!dos_valid_83(part.c_str())) return false;
      // Missing, or in a folder that may be passed but not listed.
      name = dos_lower_string(part);
      if (!(i + 1 == parts.parts.size() && last_may_miss) && !exists(host_join(path, name))) return false;
    }
    path = host_join(path, name);
  }
  *host = path;
  return true;
}

bool dos_parts_of_host(const std::string& root, const std::vector<std::string>& rel,
                       std::vector<std::string>* dos) {
  dos->clear();
  std::string path = root;
  for (const std::string& name : rel) {
    std::string found;
    std::string upper = dos_upper_string(name);
    Listing listing = list_folder(path);
    bool valid = dos_valid_83(upper.c_str());
    const char* alike = listing && valid ? first_upper_alike(*listing, upper.c_str()) : nullptr;
    // A valid name that no entry upper-cases alike is not there, and the
    // first entry that does bears it: only the rest need the aliases.
    if (listing && !(valid && (alike == nullptr || name == alike))) {
      for (FolderCursor c(*listing); !c.done(); c.next()) {
        if (name != c.host()) continue;
        char dos_name[13];
        c.dos(dos_name);
        found = dos_name;
      }
    }
    if (found.empty()) {
      found = dos_upper_string(name);
      if (!dos_valid_83(found.c_str())) return false;
    }
    dos->push_back(found);
    path = host_join(path, name);
  }
  return true;
}

}  // namespace dos_detail

void dos_forget_folders() { dos_detail::forget_folders(); }

bool dos_host_path(const char* path, std::string* host) {
  dos_detail::DosParts parts;
  if (!dos_detail::canonical_parts(path, &parts)) return false;
  std::string h;
  if (!dos_detail::host_of_parts(parts, true, &h)) return false;
  if (host != nullptr) *host = h;
  return true;
}

bool dos_host_exists(const char* host_path) {
  struct stat st;
  return host_path != nullptr && host_path[0] != '\0' && stat(host_path, &st) == 0;
}

bool dos_from_host_path(const char* host_path, PathText* out, DosHostPathError* why) {
  DosHostPathError ignored;
  if (why == nullptr) why = &ignored;
  *why = DosHostPathError::kNoFolder;
  if (host_path == nullptr || host_path[0] == '\0') return false;
  std::filesystem::path p(host_path);
  if (p.is_relative()) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return false;
    p = std::filesystem::path(cwd) / p;
  }
  p = p.lexically_normal();
  std::string text = p.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // Links are followed as the host follows them; a missing last part is kept.
  char buf[PATH_MAX];
  std::string real;
  if (realpath(text.c_str(), buf) != nullptr) {
    real = buf;
  } else {
    std::filesystem::path fp(text);
    if (realpath(fp.parent_path().c_str(), buf) == nullptr) return false;
    real = dos_detail::host_join(buf, fp.filename().string());
  }
  std::vector<std::string> rel;
  int drive = dos_detail::drive_of_host(real, &rel);
  *why = DosHostPathError::kNoDrive;
  if (drive < 0) return false;
  dos_detail::DosParts parts;
  parts.drive = drive;
  *why = DosHostPathError::kNoDosName;
  if (!dos_detail::dos_parts_of_host(dos_detail::drive_at(drive)->real_root, rel, &parts.parts)) return false;
  std::string dos;
  *why = DosHostPathError::kTooLong;
  if (!dos_detail::format_parts(parts, &dos) || out == nullptr || !out->assign(dos.c_str())) return false;
  *why = DosHostPathError::kNone;
  return true;
}
