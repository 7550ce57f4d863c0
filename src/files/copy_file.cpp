#include <errno.h>

#include <cstdint>

#include "dos/files.h"
#include "dos/pinned.h"
#include "dos/replace_file.h"
#include "dos/target.h"
#include "dos/time.h"
#include "files/file_ops.h"

namespace {

int16_t failed(int16_t result, int* error, int why) {
  if (error != nullptr) *error = why != 0 ? why : EIO;
  return result;
}

// A destination that a full disk refuses is not a missing path.
bool disk_refused(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

}  // namespace

int16_t copy_file(const char* source, const char* destination) {
  DosPinned from;
  DosTarget to;
  if (!dos_pin(source, &from)) from = DosPinned{};
  if (!dos_target_typed(destination, &to)) to = DosTarget{};
  return copy_pinned_file(from, to, nullptr);
}

namespace {

// The copy is written beside the destination and takes its name only when
// every byte and the close went through (or, over a file that must be
// written in place, into it once its space is reserved). Into a batch, it
// takes its name when the batch is committed.
int16_t copy_into(const DosPinned& source, const DosTarget& destination, DosNewBatch* batch, int id, bool replace,
                  int* error) {
  // The source is opened alone first, so a missing source leaves no empty
  // destination behind.
  int in = dos_open_pinned(source);
  if (in < 0) return failed(kCopyUnreadable, error, errno);
  DosNewFile out;
  bool opened = batch != nullptr ? dos_new_file_in_batch(batch, destination, in, &out)
                                 : dos_new_file_at(destination, in, &out);
  if (!opened) {
    int why = errno;
    dos_close(in);
    return failed(disk_refused(why) ? kCopyUnwritten : kCopyNoDestination, error, why);
  }
  uint16_t date = 0, time = 0;
  if (!dos_get_ftime(in, &date, &time)) {
    int why = errno;
    dos_new_file_discard(&out);
    dos_close(in);
    return failed(kCopyUnreadable, error, why);
  }
  DosCopyResult copied = dos_copy_bytes(in, out.handle);
  if (copied != kDosCopied) {
    // The old destination stays as it was (written in place: as far as the
    // failure let it).
    int why = errno;
    dos_new_file_discard(&out);
    dos_close(in);
    return failed(copied == kDosReadFailed ? kCopyUnreadable : kCopyUnwritten, error, why);
  }
  dos_close(in);
  // The source's DOS date and time, which the commit gives the copy.
  dos_new_file_stamp(&out, dos_unpack_timestamp(date, time), 0);
  bool committed = batch != nullptr ? dos_new_batch_hold(batch, &out, id, replace) : dos_new_file_commit(&out);
  if (!committed) return failed(kCopyUnwritten, error, errno);
  return kCopyDone;
}

}  // namespace

int16_t copy_pinned_file(const DosPinned& source, const DosTarget& destination, int* error) {
  return copy_into(source, destination, nullptr, 0, true, error);
}

int16_t copy_pinned_file_held(const DosPinned& source, const DosTarget& destination, DosNewBatch* batch, int id,
                              bool replace, int* error) {
  return copy_into(source, destination, batch, id, replace, error);
}
