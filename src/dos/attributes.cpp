/*
 * Derives DOS attributes from what the host says about a file and tells whether two DOS paths lead
 * to the same one. A lookup turns the DOS path into a host path, reads its stat data and passes
 * that with the last name component to attributes_of, which also needs the user's identity for the
 * read-only bit. The form that takes an Identity lets a caller fetch it once for many files.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_internal.h"

namespace {

using dos_detail::Identity;

bool in_group(gid_t gid, const Identity& who) {
  if (gid == who.gid) return true;
  for (gid_t g : who.groups)
    if (g == gid) return true;
  return false;
}

// Read-only from the write bit of the class the user falls in (owner, group,
// others), so the answer is the same for root, who may write anything.
bool read_only(const struct stat& st, const Identity& who) {
  // The first class that fits decides: an owner whose write bit is off gets read-only even when
  // the group may write.
  if (st.st_uid == who.uid) return (st.st_mode & S_IWUSR) == 0;
  if (in_group(st.st_gid, who)) return (st.st_mode & S_IWGRP) == 0;
  return (st.st_mode & S_IWOTH) == 0;
}

}  // namespace

namespace dos_detail {

// A link whose target is gone fails stat, so the link itself is read; not being a regular file, it
// then gets the system attribute.
bool stat_entry(const std::string& host, struct stat* st) {
  return stat(host.c_str(), st) == 0 || lstat(host.c_str(), st) == 0;
}

bool stat_entry_at(int folder_fd, const char* name, struct stat* st) {
  return fstatat(folder_fd, name, st, 0) == 0 || fstatat(folder_fd, name, st, AT_SYMLINK_NOFOLLOW) == 0;
}

Identity current_identity() {
  Identity who{geteuid(), getegid(), {}};
  int n = getgroups(0, nullptr);
  if (n > 0) {
    who.groups.resize(static_cast<size_t>(n));
    n = getgroups(n, who.groups.data());
    who.groups.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  return who;
}

uint8_t attributes_of(const struct stat& st, const std::string& host_name) {
  return attributes_of(st, host_name, current_identity());
}

uint8_t attributes_of(const struct stat& st, const std::string& host_name, const Identity& who) {
  uint8_t a = 0;
  if (read_only(st, who)) a |= kAttrReadOnly;
  if (!host_name.empty() && host_name[0] == '.') a |= kAttrHidden;
  if (S_ISDIR(st.st_mode)) {
    a |= kAttrDirectory;
  } else if (!S_ISREG(st.st_mode)) {
    a |= kAttrSystem;
  }
  return a;
}

}  // namespace dos_detail

bool dos_get_attributes(const char* path, uint8_t* attrib) {
  std::string host;
  struct stat st;
  if (!dos_host_path(path, &host) || !dos_detail::stat_entry(host, &st)) return false;
  size_t slash = host.rfind('/');
  std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
  if (attrib != nullptr) *attrib = dos_detail::attributes_of(st, name);
  return true;
}

bool dos_same_file(const char* a, const char* b) {
  std::string ha, hb;
  struct stat sa, sb;
  if (!dos_host_path(a, &ha) || !dos_host_path(b, &hb)) return false;
  // Without the lstat fallback a link with no target matches nothing, not even itself.
  if (stat(ha.c_str(), &sa) != 0 || stat(hb.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
