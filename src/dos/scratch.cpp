#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "dos/scratch.h"

namespace {

// Fixed buffers: a signal handler may read them at any moment and must not
// allocate. A slot is usable only while its flag is set, and the flag is
// set after the path is written and cleared before it is reused; the
// fences keep the compiler from moving the path's bytes across the flag.
constexpr int kSlots = 32;
constexpr size_t kPathMax = 4096;
char paths[kSlots][kPathMax];
volatile sig_atomic_t in_use[kSlots];

// Deeper than any scratch folder that MIVO or its tools make; a tree deeper
// than this is left for the user rather than risking the signal stack.
constexpr int kMaxDepth = 8;

struct linux_dirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

// Removes the entry `name` of the folder `at`, a folder with all it holds,
// with system calls only (getdents64 rather than readdir, which may
// allocate). Links are removed, never followed.
void remove_entry(int at, const char* name, int depth) {
  if (unlinkat(at, name, 0) == 0 || errno == ENOENT) return;
  if (errno != EISDIR && errno != EPERM) return;
  if (depth >= kMaxDepth) return;
  int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  alignas(8) char buf[2048];
  // Unlinking while reading may skip entries; read again until a pass
  // removes nothing.
  for (bool removed_any = true; removed_any;) {
    removed_any = false;
    lseek(fd, 0, SEEK_SET);
    long n;
    while ((n = syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0) {
      for (long off = 0; off < n;) {
        const auto* d = reinterpret_cast<const linux_dirent64*>(buf + off);
        off += d->d_reclen;
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        struct stat before;
        if (fstatat(fd, d->d_name, &before, AT_SYMLINK_NOFOLLOW) != 0) continue;
        remove_entry(fd, d->d_name, depth + 1);
        struct stat after;
        if (fstatat(fd, d->d_name, &after, AT_SYMLINK_NOFOLLOW) != 0) removed_any = true;
      }
    }
  }
  close(fd);
  unlinkat(at, name, AT_REMOVEDIR);
}

void remove_path(const char* path) { remove_entry(AT_FDCWD, path, 0); }

}  // namespace

int dos_scratch_add(const char* host_path) {
  size_t n = std::strlen(host_path);
  if (n == 0 || n >= kPathMax) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (in_use[i]) continue;
    std::atomic_signal_fence(std::memory_order_acq_rel);
    std::memcpy(paths[i], host_path, n + 1);
    std::atomic_signal_fence(std::memory_order_release);
    in_use[i] = 1;
    return i;
  }
  return -1;
}

void dos_scratch_forget(int slot) {
  if (slot >= 0 && slot < kSlots) in_use[slot] = 0;
}

void dos_scratch_remove(int slot) {
  if (slot < 0 || slot >= kSlots || !in_use[slot]) return;
  std::atomic_signal_fence(std::memory_order_acquire);
  remove_path(paths[slot]);
  in_use[slot] = 0;
}

void dos_scratch_remove_all() {
  // Newest first: a file registered inside a registered folder goes before
  // the folder.
  for (int i = kSlots - 1; i >= 0; --i) {
    if (!in_use[i]) continue;
    std::atomic_signal_fence(std::memory_order_acquire);
    in_use[i] = 0;
    remove_path(paths[i]);
  }
}
