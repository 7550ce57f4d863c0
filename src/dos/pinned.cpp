/*
 * Ties a host path to the device and inode found there, so that a later call can tell whether the
 * path still leads to the same entry. A pin is made from a DOS path or from a folder entry whose
 * numbers the caller already has. Turning a pin back into a DOS path checks that identity first,
 * then reads the folder afresh.
 */
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/dos_internal.h"
#include "dos/find.h"
#include "dos/fixed_text.h"
#include "dos/paths.h"
#include "dos/pinned.h"
#include "dos/target.h"

namespace {

bool identity(const std::string& host, uint64_t* dev, uint64_t* ino) {
  struct stat st;
  // lstat takes the identity of a link itself, not of its target.
  if (lstat(host.c_str(), &st) != 0) return false;
  *dev = st.st_dev;
  *ino = st.st_ino;
  return true;
}

}  // namespace

bool dos_pin(const char* path, DosPinned* pin) {
  std::string host;
  // dos_host_path accepts a missing last component; identity then fails, so only an existing entry
  // is pinned.
  if (!dos_host_path(path, &host) || !identity(host, &pin->dev, &pin->ino)) return false;
  pin->host = host;
  return true;
}

DosPinned dos_pin_found(const std::string& folder, const std::string& host_name, uint64_t dev, uint64_t ino) {
  return DosPinned{dos_detail::host_join(folder, host_name), dev, ino};
}

bool dos_pinned_same(const DosPinned& pin) {
  uint64_t dev, ino;
  // The order matters: dev and ino are set only once identity has succeeded.
  return !pin.host.empty() && identity(pin.host, &dev, &ino) && dev == pin.dev && ino == pin.ino;
}

bool dos_pinned_current(const DosPinned& pin, PathText* out) {
  if (!dos_pinned_same(pin)) return false;
  size_t slash = pin.host.rfind('/');
  if (slash == std::string::npos) return false;
  // For /a the slash is at 0 and the part before it is empty, so the root is named outright.
  std::string folder = slash == 0 ? "/" : pin.host.substr(0, slash);
  std::string name = pin.host.substr(slash + 1);
  // The folder through the drive map; the entry itself by its name in the
  // folder as it is now, so a link keeps its own name.
  PathText dos_folder;
  if (!dos_from_host_path(folder.c_str(), &dos_folder)) return false;
  dos_detail::Listing listing = dos_detail::list_folder(folder);
  if (!listing) return false;
  for (dos_detail::FolderCursor c(*listing); !c.done(); c.next()) {
    if (name != c.host()) continue;
    char dos_name[13];
    c.dos(dos_name);
    return dos_detail::dos_join_into(dos_folder.c_str(), dos_name, out);
  }
  return false;
}
