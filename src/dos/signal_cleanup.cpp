#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "dos/dos.h"

namespace {

// A fixed buffer: the handler may read it at any moment, and must not
// allocate.
char removable[4096];
volatile sig_atomic_t removable_set = 0;

void end_child(pid_t pid) {
  kill(pid, SIGTERM);
  // A tenth of a second at a time, a second at most, then for good.
  for (int i = 0; i < 10; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    struct timespec tenth = {0, 100 * 1000 * 1000};
    nanosleep(&tenth, nullptr);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Removes the plain entries of the folder, then the folder, with system
// calls only (getdents64 rather than readdir, which may allocate).
void remove_folder(const char* folder) {
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    alignas(8) char buf[4096];
    long n;
    bool removed_any = true;
    // Unlinking while reading may skip entries; read again until a pass
    // removes nothing.
    while (removed_any) {
      removed_any = false;
      lseek(fd, 0, SEEK_SET);
      while ((n = syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
        for (long at = 0; at < n;) {
          struct linux_dirent64 {
            ino64_t d_ino;
            off64_t d_off;
            unsigned short d_reclen;
            unsigned char d_type;
            char d_name[1];
          };
          const auto* d = reinterpret_cast<const linux_dirent64*>(buf + at);
          at += d->d_reclen;
          if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
          if (unlinkat(fd, d->d_name, 0) == 0) removed_any = true;
        }
      }
    }
    close(fd);
  }
  rmdir(folder);
}

}  // namespace

void dos_remove_on_signal(const char* dos_path) {
  removable_set = 0;
  std::string host;
  if (dos_path == nullptr || !dos_host_path(dos_path, &host) || host.size() >= sizeof removable) return;
  std::memcpy(removable, host.c_str(), host.size() + 1);
  removable_set = 1;
}

void dos_signal_cleanup() {
  pid_t child = dos_running_child();
  if (child > 0) end_child(child);
  if (removable_set) {
    removable_set = 0;
    remove_folder(removable);
  }
  dos_scratch_remove_all();
}
