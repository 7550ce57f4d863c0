#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <string>
#include <system_error>
#include <thread>

#include "dos/attributes.h"
#include "dos/dos_internal.h"
#include "dos/find.h"
#include "dos/paths.h"
#include "dos/pinned.h"
#include "dos/replace_file.h"
#include "dos/scratch.h"
#include "dos/target.h"

namespace {

std::string folder_of(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

// An existing entry may be replaced only where DOS would have written it:
// an ordinary file that the user may write.
bool replaceable(const std::string& host, const struct stat& st) {
  uint8_t attrib = dos_detail::attributes_of(st, AT_FDCWD, host.c_str());
  return S_ISREG(st.st_mode) && !(attrib & (kAttrReadOnly | kAttrDirectory | kAttrSystem));
}

// A link is replaced in the file it points to, so the link stays a link.
bool resolve_target(const std::string& host, std::string* target, struct stat* st, bool* exists) {
  *target = host;
  *exists = false;
  // A missing entry is a good target for a new file, so ENOENT succeeds with exists left false.
  // Other errors refuse the target.
  if (lstat(host.c_str(), st) != 0) return errno == ENOENT;
  if (S_ISLNK(st->st_mode)) {
    char real[PATH_MAX];
    // A link that points to nothing fails here, so no file is created through it.
    if (stat(host.c_str(), st) != 0 || realpath(host.c_str(), real) == nullptr) return false;
    *target = real;
  }
  *exists = true;
  return replaceable(*target, *st);
}

// Syncing the folder asks for the rename itself to reach the disk, as fsync on the file covers
// only the file. A failure here is ignored because the new name is already in place.
void sync_folder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool rename_no_replace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL and ENOSYS mean that the flag is not supported here, so the existence test is made
  // separately. Any other error, EEXIST among them, is the real answer.
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

namespace {

// What a file system without owners or permission bits answers (a FAT
// stick answers ENOSYS): it keeps what it can, and that is no failure.
bool keeps_no_such_bits(int error) {
  return error == ENOSYS || error == EPERM || error == ENOTSUP || error == EOPNOTSUPP;
}

// The new file takes the old one's owner and group where the user may give
// them, then its mode (a change of owner clears the set-id bits).
bool give_owner_and_mode(int fd, const struct stat* old, mode_t mode) {
  if (old != nullptr && (old->st_uid != geteuid() || old->st_gid != getegid())) {
    if (fchown(fd, old->st_uid, old->st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0 &&
        !keeps_no_such_bits(errno) && errno != EINVAL) {
      return false;
    }
  }
  return fchmod(fd, mode) == 0 || keeps_no_such_bits(errno);
}

// A file that other names share, or whose folder the user may not write,
// is overwritten where it is, as cp does, so that every name sees the new
// bytes. Its space is reserved first: a full disk leaves the old bytes.
bool overwrite_in_place(const std::string& target, int64_t size, DosNewFile* file) {
  // Read access too where there is one: the reservation may have to look
  // at which blocks already hold bytes.
  int fd = open(target.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int reserved = size > 0 ? posix_fallocate(fd, 0, static_cast<off_t>(size)) : 0;
  // A file system that can neither reserve nor pretend to is written all
  // the same, as cp writes it.
  if (reserved != 0 && reserved != EINVAL && reserved != EOPNOTSUPP && reserved != ENODEV) {
    close(fd);
    errno = reserved;
    return false;
  }
  file->handle = fd;
  file->in_place = true;
  return true;
}

bool must_write_in_place(const std::string& target, const struct stat& st) {
  return st.st_nlink > 1 || faccessat(AT_FDCWD, folder_of(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0;
}

// Opens a private temporary file: in the folder itself, hidden by its dot
// so that a list read meanwhile does not show it, or in the batch's
// scratch folder (*batched). Made private, so no one reads the copy
// before it has its bits.
int open_temp(const std::string& folder, DosNewBatch* batch, bool private_mode, std::string* temp, bool* batched);
int open_unnamed(const std::string& folder, bool private_mode);

// like_mode: the permission bits of the file being copied, or -1 when the
// file is written by a tool; size: the bytes to come, or -1 where an
// existing file must always be replaced whole by a rename.
bool new_file_for(const std::string& host, int like_mode, int64_t size, DosNewFile* file, DosNewBatch* batch) {
  file->handle = -1;
  file->temp.clear();
  file->in_place = false;
  file->batched = false;
  struct stat st;
  bool exists = false;
  errno = 0;
  if (!resolve_target(host, &file->target, &st, &exists)) {
    if (errno == 0) errno = EACCES;
    return false;
  }
  if (exists && size >= 0 && must_write_in_place(file->target, st)) return overwrite_in_place(file->target, size, file);
  // An overwrite keeps the old file's owner, group and mode; a new file
  // gets the bits of the file it copies.
  bool set_mode = exists || like_mode >= 0;
  mode_t mode = exists ? st.st_mode & 07777 : static_cast<mode_t>(like_mode);
  std::string temp;
  bool batched = false;
  // A batch's new file has no name to see or to clean up until it is
  // complete and on the disk: a crash or a stop leaves nothing behind.
  int fd = batch != nullptr && !exists ? open_unnamed(folder_of(file->target), set_mode) : -1;
  file->unnamed = fd >= 0;
  batched = file->unnamed;
  if (fd < 0) fd = open_temp(folder_of(file->target), batch, set_mode, &temp, &batched);
  if (fd < 0) return false;
  if (set_mode && !give_owner_and_mode(fd, exists ? &st : nullptr, mode)) {
    int error = errno;
    close(fd);
    if (!temp.empty()) unlink(temp.c_str());
    file->unnamed = false;
    errno = error;
    return false;
  }
  file->handle = fd;
  file->temp = temp;
  file->batched = batched;
  file->scratch = batched ? -1 : dos_scratch_add(temp.c_str());
  return true;
}

// A file without a name in the folder, where the file system makes one and
// the process can later link it by its handle; -1 otherwise.
int open_unnamed(const std::string& folder, bool private_mode) {
  static const bool linkable = access("/proc/self/fd", X_OK) == 0;
  if (!linkable) return -1;
  return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, private_mode ? 0600 : 0666);
}

// The batch's scratch folder beside the targets of `folder`, made and
// registered on first use; nullptr when none can be (the registry full).
DosNewBatch::Scratch* batch_scratch(DosNewBatch* batch, const std::string& folder) {
  for (DosNewBatch::Scratch& s : batch->scratch)
    if (s.folder == folder) return &s;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    snprintf(name, sizeof name, ".mivo-%ld-b%d.tmp", static_cast<long>(getpid()), attempt);
    std::string path = dos_detail::host_join(folder, name);
    if (mkdir(path.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    int slot = dos_scratch_add(path.c_str());
    if (slot < 0) {
      rmdir(path.c_str());
      return nullptr;
    }
    batch->scratch.push_back({folder, path, slot, 0});
    return &batch->scratch.back();
  }
  return nullptr;
}

int open_temp(const std::string& folder, DosNewBatch* batch, bool private_mode, std::string* temp, bool* batched) {
  mode_t mode = private_mode ? 0600 : 0666;
  DosNewBatch::Scratch* scratch = batch != nullptr ? batch_scratch(batch, folder) : nullptr;
  *batched = scratch != nullptr;
  if (scratch != nullptr) {
    // The folder is the batch's own: its names are never taken.
    *temp = dos_detail::host_join(scratch->path, std::to_string(scratch->next++));
    return open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    snprintf(name, sizeof name, ".mivo-%ld-%d.tmp", static_cast<long>(getpid()), attempt);
    *temp = dos_detail::host_join(folder, name);
    int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool dos_new_file(const char* path, DosNewFile* file) {
  std::string host;
  file->handle = -1;
  file->temp.clear();
  if (!dos_host_path(path, &host)) {
    errno = ENOENT;
    return false;
  }
  return new_file_for(host, -1, -1, file, nullptr);
}

namespace {

bool new_file_like(const DosTarget& target, int like_handle, DosNewFile* file, DosNewBatch* batch) {
  struct stat like;
  file->handle = -1;
  file->temp.clear();
  if (target.host.empty()) {
    errno = ENOENT;
    return false;
  }
  if (fstat(like_handle, &like) != 0) return false;
  return new_file_for(target.host, static_cast<int>(like.st_mode & 0777), static_cast<int64_t>(like.st_size), file,
                      batch);
}

// A file system that cannot keep the time (FAT before 1980, one without
// stamps) still takes the file; any other failure is one.
bool stamp_not_kept(int err) { return err == EINVAL || err == EPERM || err == EOPNOTSUPP || err == ENOSYS; }

struct Stamp {
  struct timespec times[2];
  explicit Stamp(const DosNewFile& file) {
    times[0] = {static_cast<time_t>(file.stamp_sec), file.stamp_nsec};
    times[1] = times[0];
  }
};

// The time the file is to have, on its handle: 0 or the errno.
int stamp_handle(const DosNewFile& file) {
  const Stamp stamp(file);
  if (file.stamped && futimens(file.handle, stamp.times) != 0 && !stamp_not_kept(errno)) return errno;
  return 0;
}

// Every byte on the disk (unless `flushed` says how that went), then the
// time, then the close: false, with errno set, when any of it fails. The
// handle is closed either way.
bool flush_and_close(DosNewFile* file, const int* flushed = nullptr) {
  int error = 0;
  if (file->in_place) {
    // An old file longer than the copy ends where the copy does.
    off_t end = lseek(file->handle, 0, SEEK_CUR);
    if (end < 0 || ftruncate(file->handle, end) != 0) error = errno;
  }
  if (error == 0) error = flushed != nullptr ? *flushed : fsync(file->handle) != 0 ? errno : 0;
  // The time last, after every byte (fusefat stamps a file at its fsync);
  // the time of last access too, which fusefat cannot leave out.
  if (error == 0) error = stamp_handle(*file);
  if (close(file->handle) != 0 && error == 0) error = errno;
  file->handle = -1;
  if (error == 0) return true;
  errno = error;
  return false;
}

// The flushed file without a name takes the target's, its handle still
// open. The target was not there when the file was begun, so a file that
// took the name meanwhile is no one's to replace: false (EEXIST).
bool link_name(const DosNewFile& file) {
  char self[64];
  snprintf(self, sizeof self, "/proc/self/fd/%d", file.handle);
  return linkat(AT_FDCWD, self, AT_FDCWD, file.target.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The flushed temporary file takes its name; false, with it removed, when
// the rename fails.
bool take_name(DosNewFile* file, bool replace) {
  bool renamed = replace ? rename(file->temp.c_str(), file->target.c_str()) == 0
                         : rename_no_replace(file->temp, file->target);
  if (!renamed) {
    int error = errno;
    dos_new_file_discard(file);
    errno = error;
    return false;
  }
  // And again after the rename, which fusefat stamps too.
  const Stamp stamp(*file);
  if (file->stamped) (void)utimensat(AT_FDCWD, file->target.c_str(), stamp.times, 0);
  file->temp.clear();
  dos_scratch_forget(file->scratch);
  file->scratch = -1;
  return true;
}

}  // namespace

bool dos_new_file_at(const DosTarget& target, int like_handle, DosNewFile* file) {
  return new_file_like(target, like_handle, file, nullptr);
}

bool dos_new_file_commit(DosNewFile* file) {
  if (file->handle < 0) return false;
  bool ok = flush_and_close(file);
  if (file->in_place) return ok;
  if (!ok) {
    int error = errno;
    dos_new_file_discard(file);
    errno = error;
    return false;
  }
  if (!take_name(file, true)) return false;
  sync_folder(folder_of(file->target));
  return true;
}

void dos_new_file_stamp(DosNewFile* file, int64_t seconds, long nanoseconds) {
  file->stamped = true;
  file->stamp_sec = seconds;
  file->stamp_nsec = nanoseconds;
}

void dos_new_file_discard(DosNewFile* file) {
  if (file->handle >= 0) close(file->handle);
  file->handle = -1;
  file->in_place = false;
  file->batched = false;
  file->unnamed = false;
  file->stamped = false;
  if (!file->temp.empty()) unlink(file->temp.c_str());
  file->temp.clear();
  dos_scratch_forget(file->scratch);
  file->scratch = -1;
}

// ---------------------------------------------------------------- batches

namespace {

constexpr size_t kFlushers = 16;

// Each held file keeps its handle open until the commit; a batch stays
// well inside the handles a process may have.
size_t batch_limit() {
  static const size_t limit = [] {
    struct rlimit rl;
    size_t n = 256;
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) n = std::min<size_t>(n, rl.rlim_cur / 4);
    return std::max<size_t>(n, 1);
  }();
  return limit;
}

// The fsync of each held file, its errno or 0. The first commits the
// journal for all of them; the others, each waiting for the disk to
// flush its cache, run side by side so that their flushes are merged.
std::vector<int> flush_all(const std::vector<DosNewBatch::Held>& held) {
  std::vector<int> errors(held.size(), 0);
  if (held.empty()) return errors;
  if (fsync(held[0].file.handle) != 0) errors[0] = errno;
  std::atomic<size_t> next{1};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < held.size();)
      if (fsync(held[i].file.handle) != 0) errors[i] = errno;
  };
  // The helpers take no signal: the handlers run where the program does.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::vector<std::thread> threads;
  const size_t k = std::min<size_t>(kFlushers, held.size() - 1);
  for (size_t t = 1; t < k; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  work();
  for (std::thread& thread : threads) thread.join();
  return errors;
}

std::string folded(const std::string& host) {
  std::string s = host;
  for (char& ch : s) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

DosNewBatch::~DosNewBatch() {
  for (Held& h : held) dos_new_file_discard(&h.file);
  for (Scratch& s : scratch) dos_scratch_remove(s.slot);
}

bool dos_new_file_in_batch(DosNewBatch* batch, const DosTarget& target, int like_handle, DosNewFile* file) {
  return new_file_like(target, like_handle, file, batch);
}

bool dos_new_batch_hold(DosNewBatch* batch, DosNewFile* file, int id, bool replace) {
  if (!file->batched) {
    if (!dos_new_file_commit(file)) return false;
    batch->done.push_back(id);
    return true;
  }
  batch->names.insert(folded(file->target));
  batch->held.push_back({*file, id, replace});
  // The batch owns the handle and the temporary file now.
  file->handle = -1;
  file->temp.clear();
  file->batched = false;
  return true;
}

bool dos_new_batch_full(const DosNewBatch& batch) { return batch.held.size() >= batch_limit(); }

bool dos_new_batch_holds(const DosNewBatch& batch, const DosTarget& target) {
  return !batch.held.empty() && batch.names.count(folded(target.host)) > 0;
}

std::vector<DosHeldResult> dos_new_batch_commit(DosNewBatch* batch) {
  std::vector<DosNewBatch::Held> held;
  held.swap(batch->held);
  batch->names.clear();
  // The write-back of every file first, so that the first fsync commits
  // the journal for all of them and the others find their bytes there.
  for (DosNewBatch::Held& h : held) (void)sync_file_range(h.file.handle, 0, 0, SYNC_FILE_RANGE_WRITE);
  const std::vector<int> flushed = flush_all(held);
  std::vector<DosHeldResult> results;
  results.reserve(held.size());
  for (size_t i = 0; i < held.size(); ++i) {
    DosNewFile& f = held[i].file;
    // One without a name is linked by its handle, so it stays open.
    int error = f.unnamed ? (flushed[i] != 0 ? flushed[i] : stamp_handle(f))
                          : (flush_and_close(&f, &flushed[i]) ? 0 : errno);
    if (error != 0) dos_new_file_discard(&f);
    results.push_back({held[i].id, error});
  }
  // Only then the names, each file's once all of them are on the disk.
  std::vector<std::string> folders;
  for (size_t i = 0; i < held.size(); ++i) {
    if (results[i].error != 0) continue;
    DosNewFile& f = held[i].file;
    bool named = f.unnamed ? link_name(f) : take_name(&f, held[i].replace);
    int error = named ? 0 : errno != 0 ? errno : EIO;
    // Linked or not, nothing more is done through the handle.
    if (f.unnamed) close(f.handle);
    f.handle = -1;
    if (error != 0) {
      results[i].error = error;
      dos_new_file_discard(&f);
      continue;
    }
    std::string folder = folder_of(f.target);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  // The folders once each.
  for (const std::string& folder : folders) sync_folder(folder);
  std::vector<DosHeldResult> all;
  all.reserve(batch->done.size() + results.size());
  for (int id : batch->done) all.push_back({id, 0});
  batch->done.clear();
  all.insert(all.end(), results.begin(), results.end());
  return all;
}

namespace {

DosMoveResult move_host(const std::string& host_from, const std::string& host_to, bool replace) {
  struct stat st;
  if (!dos_detail::stat_entry(host_from, &st)) return kDosMoveFailed;
  bool moved;
  if (lstat(host_to.c_str(), &st) == 0) {
    // A link at `to` goes as DOS deletes it: the file it points to stays.
    if (!replace || !dos_detail::stat_entry(host_to, &st) || !replaceable(host_to, st)) return kDosMoveFailed;
    moved = rename(host_from.c_str(), host_to.c_str()) == 0;
  } else {
    moved = rename_no_replace(host_from, host_to);
  }
  if (moved) return kDosMoved;
  // errno still comes from the rename that failed, or is the EEXIST set by rename_no_replace, so
  // no other call may be put between them.
  return errno == EXDEV ? kDosMoveOtherFileSystem : kDosMoveFailed;
}

}  // namespace

DosMoveResult dos_move(const char* from, const char* to, bool replace) {
  dos_detail::DosParts a, b;
  if (!dos_detail::canonical_parts(from, &a) || !dos_detail::canonical_parts(to, &b)) return kDosMoveFailed;
  // Both paths must be on one drive letter, and neither may be the root, which has no parts to
  // rename.
  if (a.drive != b.drive || a.parts.empty() || b.parts.empty()) return kDosMoveFailed;
  std::string host_from, host_to;
  if (!dos_host_path(from, &host_from) || !dos_host_path(to, &host_to)) return kDosMoveFailed;
  return move_host(host_from, host_to, replace);
}

DosMoveResult dos_move_pinned(const DosPinned& from, const DosTarget& to, bool replace) {
  dos_detail::ForgetFoldersAfter forget;
  // The identity is checked again just before the move, so a file that has since taken the pinned
  // name is not moved in its place.
  if (!dos_pinned_same(from) || to.host.empty()) return kDosMoveFailed;
  return move_host(from.host, to.host, replace);
}
