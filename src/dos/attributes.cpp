#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "dos/attributes.h"
#include "dos/dos_internal.h"
#include "dos/find.h"
#include "dos/paths.h"

namespace {

// Read-only is what the running user may not write, as the host decides it
// (root writes any file, a read-only mount or an ACL refuses, ...). An entry
// that cannot be asked, a dangling link, is not read-only.
bool read_only(int folder_fd, const char* name) {
  if (faccessat(folder_fd, name, W_OK, AT_EACCESS) == 0) return false;
  return errno != ENOENT && errno != ENOTDIR && errno != ELOOP;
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

uint8_t attributes_of(const struct stat& st, int folder_fd, const char* name) {
  uint8_t a = 0;
  const char* slash = std::strrchr(name, '/');
  const char* last = slash != nullptr ? slash + 1 : name;
  if (read_only(folder_fd, name)) a |= kAttrReadOnly;
  if (last[0] == '.') a |= kAttrHidden;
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
  if (attrib != nullptr) *attrib = dos_detail::attributes_of(st, AT_FDCWD, host.c_str());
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
