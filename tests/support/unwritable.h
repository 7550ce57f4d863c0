// A file that the running user may not write, also when the tests run as
// root, who writes any file whatever its bits: then it is made immutable
// as well. The fixtures free every such file before removing the folder.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace test_unwritable {

inline void set_immutable(const std::string& host, bool on) {
  int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && ((flags & FS_IMMUTABLE_FL) != 0) != on) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    (void)ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  close(fd);
}

}  // namespace test_unwritable

inline void make_unwritable(const std::string& host) {
  chmod(host.c_str(), 0444);
  if (geteuid() == 0) test_unwritable::set_immutable(host, true);
}

inline void make_writable(const std::string& host, mode_t mode = 0644) {
  if (geteuid() == 0) test_unwritable::set_immutable(host, false);
  chmod(host.c_str(), mode);
}

// Every immutable entry under root made ordinary again.
inline void free_unwritable(const std::string& root) {
  if (geteuid() != 0) return;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_symlink(ec)) test_unwritable::set_immutable(it->path().string(), false);
  }
}
