/*
 * Carries out DOS-style calls on files and folders with POSIX calls. A DOS path is first turned
 * into a host path, the attributes of the entry found there decide whether a change is allowed,
 * and only then does the system call run. Handles are plain file descriptors, so the kernel keeps
 * the position that reads, writes, seeks and copies share. Calls by path that may change a folder
 * hold a ForgetFoldersAfter until they return. The pinned calls start from a host path and check
 * that it is still the same entry.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "dos/attributes.h"
#include "dos/dos_internal.h"
#include "dos/files.h"
#include "dos/find.h"
#include "dos/paths.h"
#include "dos/pinned.h"
#include "dos/time.h"

namespace {

// The host path of an entry that exists, with its attributes.
bool existing(const char* path, std::string* host, uint8_t* attrib) {
  struct stat st;
  if (!dos_host_path(path, host) || !dos_detail::stat_entry(*host, &st)) return false;
  *attrib = dos_detail::attributes_of(st, AT_FDCWD, host->c_str());
  return true;
}

// Every open here ends in this function. O_NONBLOCK serves only the opening and is taken off
// again, so later reads and writes block as usual.
int open_file(const std::string& host, int flags) {
  int fd;
  // Non-blocking while opening, so that a FIFO without a writer cannot hang us.
  do {
    fd = open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // DOS opens files, never directories.
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    int why = S_ISDIR(st.st_mode) ? EISDIR : errno;
    // close may change errno, so the reason is saved before it and put back after it.
    close(fd);
    errno = why;
    return -1;
  }
  return fd;
}

// Writing, creating or emptying is refused on a read-only file, as on DOS.
int open_for_writing(const char* path, int flags) {
  dos_detail::ForgetFoldersAfter forget;
  std::string host;
  uint8_t attrib = 0;
  if (existing(path, &host, &attrib)) {
    if (attrib & (kAttrReadOnly | kAttrDirectory)) return -1;
    // Without O_CREAT, a file that vanishes after the check is reported as a failure and not made
    // anew.
    return open_file(host, flags & ~O_CREAT);
  }
  if (!(flags & O_CREAT) || !dos_host_path(path, &host)) return -1;
  return open_file(host, flags);
}

}  // namespace

int dos_open(const char* path, DosOpenMode mode) {
  if (mode == kDosRead) {
    std::string host;
    // Reading needs no look at the attributes: read-only files are welcome and open_file itself
    // refuses folders.
    if (!dos_host_path(path, &host)) {
      errno = ENOENT;
      return -1;
    }
    return open_file(host, O_RDONLY);
  }
  return open_for_writing(path, mode == kDosWrite ? O_WRONLY : O_RDWR);
}

int dos_open_or_create(const char* path) { return open_for_writing(path, O_WRONLY | O_CREAT); }

// The read-only check in open_for_writing comes before the open, so O_TRUNC cannot empty a
// protected file.
int dos_create(const char* path) { return open_for_writing(path, O_RDWR | O_CREAT | O_TRUNC); }

// Goes on after short reads, so a count below the one asked for means the end of the file. An
// error after some bytes still gives -1, with the position already moved.
long dos_read(int handle, void* buf, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = read(handle, static_cast<char*>(buf) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

long dos_write(int handle, const void* buf, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(handle, static_cast<const char*>(buf) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes 0 bytes counts as a failure, otherwise the loop could spin forever. errno
    // may then be unset, which dos_copy_bytes allows for.
    if (n <= 0) return -1;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

long dos_read_at(int handle, int64_t offset, void* buf, size_t count) {
  size_t done = 0;
  while (done < count) {
    // The offset grows with what has arrived: from 100, after 40 bytes, the next request is at
    // 140.
    ssize_t n = pread(handle, static_cast<char*>(buf) + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

int64_t dos_seek(int handle, int64_t offset, int whence) {
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  off_t r = lseek(handle, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

bool dos_truncate_here(int handle) {
  // The position serves as the new length: at 4 in a file of ten bytes, bytes 0 to 3 stay. A pipe
  // has no position and gives false.
  off_t here = lseek(handle, 0, SEEK_CUR);
  return here >= 0 && ftruncate(handle, here) == 0;
}

namespace {

// What copy_file_range answers where the kernel cannot copy between the two
// files (another file system, a file system without it, an old kernel):
// the bytes then go through a buffer.
bool kernel_cannot_copy(int error) {
  // Falling back hides no real fault: a handle that is truly bad fails again in dos_read or
  // dos_write.
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
         error == EBADF || error == EPERM;
}

// What only the writing side of a copy answers.
bool writing_failed(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS; }

constexpr size_t kCopyBlock = size_t{1} << 20;

}  // namespace

DosCopyResult dos_copy_bytes(int in, int out) {
  // Some file systems (/proc) answer 0 at once for a file that has bytes:
  // a first answer of 0 is asked again through a buffer.
  bool first = true;
  for (;;) {
    // Null offsets make the kernel move both handles' own positions, so the buffer loop can take
    // over midway without losing or repeating bytes. An empty file gets 0 here, then 0 from
    // dos_read, and counts as copied.
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
    if (n > 0) {
      first = false;
      continue;
    }
    if (n == 0 && !first) return kDosCopied;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && !kernel_cannot_copy(errno)) return writing_failed(errno) ? kDosWriteFailed : kDosReadFailed;
    break;
  }
  std::unique_ptr<char[]> buffer(new char[kCopyBlock]);
  for (;;) {
    long got = dos_read(in, buffer.get(), kCopyBlock);
    if (got < 0) return kDosReadFailed;
    if (got == 0) return kDosCopied;
    // Cleared so that an old error is not taken for the reason when write stops without giving
    // one; ENOSPC then stands in.
    errno = 0;
    if (dos_write(out, buffer.get(), static_cast<size_t>(got)) != got) {
      if (errno == 0) errno = ENOSPC;
      return kDosWriteFailed;
    }
  }
}

bool dos_close(int handle) { return handle >= 0 && close(handle) == 0; }

bool dos_get_ftime(int handle, uint16_t* date, uint16_t* time) {
  struct stat st;
  if (fstat(handle, &st) != 0) return false;
  uint16_t d, t;
  dos_pack_timestamp(static_cast<int64_t>(st.st_mtime), &d, &t);
  if (date != nullptr) *date = d;
  if (time != nullptr) *time = t;
  return true;
}

bool dos_set_ftime(int handle, uint16_t date, uint16_t time) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; only the modification time is set.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(dos_unpack_timestamp(date, time));
  times[1].tv_nsec = 0;
  return futimens(handle, times) == 0;
}

bool dos_mkdir(const char* path) {
  dos_detail::ForgetFoldersAfter forget;
  std::string host;
  return dos_host_path(path, &host) && mkdir(host.c_str(), 0777) == 0;
}

bool dos_rmdir(const char* path) {
  dos_detail::ForgetFoldersAfter forget;
  std::string host;
  uint8_t attrib = 0;
  return existing(path, &host, &attrib) && (attrib & kAttrDirectory) && rmdir(host.c_str()) == 0;
}

bool dos_rename(const char* from, const char* to) {
  dos_detail::ForgetFoldersAfter forget;
  dos_detail::DosParts a, b;
  if (!dos_detail::canonical_parts(from, &a) || !dos_detail::canonical_parts(to, &b)) return false;
  // An empty list of parts is the root of a drive, which can be neither moved nor replaced.
  if (a.drive != b.drive || a.parts.empty() || b.parts.empty()) return false;
  std::string host_from, host_to;
  uint8_t attrib = 0;
  if (!existing(from, &host_from, &attrib) || !dos_host_path(to, &host_to)) return false;
  struct stat st;
  // lstat does not follow links, so a dangling link also counts as an existing target. The plain
  // rename below would replace a target, so this check must come before it.
  if (lstat(host_to.c_str(), &st) == 0) return false;
  // DOS never replaces an existing target; RENAME_NOREPLACE closes the race.
  if (renameat2(AT_FDCWD, host_from.c_str(), AT_FDCWD, host_to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only a kernel or file system without the flag leads on to plain rename; other errors, such as
  // EEXIST, are final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  return rename(host_from.c_str(), host_to.c_str()) == 0;
}

bool dos_delete(const char* path) {
  dos_detail::ForgetFoldersAfter forget;
  std::string host;
  uint8_t attrib = 0;
  // unlink goes by the permissions of the folder, not of the file, so read-only files must be
  // refused here.
  if (!existing(path, &host, &attrib) || (attrib & (kAttrReadOnly | kAttrDirectory))) return false;
  return unlink(host.c_str()) == 0;
}

int dos_open_pinned(const DosPinned& pin) {
  // The host path may by now name another entry; that is reported as a missing file.
  if (!dos_pinned_same(pin)) {
    errno = ENOENT;
    return -1;
  }
  return open_file(pin.host, O_RDONLY);
}

bool dos_delete_pinned(const DosPinned& pin) {
  dos_detail::ForgetFoldersAfter forget;
  struct stat st;
  if (!dos_pinned_same(pin) || !dos_detail::stat_entry(pin.host, &st)) return false;
  uint8_t attrib = dos_detail::attributes_of(st, AT_FDCWD, pin.host.c_str());
  if (attrib & (kAttrReadOnly | kAttrDirectory)) return false;
  return unlink(pin.host.c_str()) == 0;
}
