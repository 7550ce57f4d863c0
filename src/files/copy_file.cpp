#include <cstdint>

#include "dos/dos.h"
#include "files/file_ops.h"
#include "screen/console.h"

namespace {

constexpr size_t kCopyBlock = 10000;
// A fatal end is never the status of a normal end.
constexpr int kFatalStatus = 2;

// The new file goes first, so the old destination stays as it was.
[[noreturn]] void copy_aborted(DosNewFile* out) {
  dos_new_file_discard(out);
  console_printf("\n *** AN ERROR WAS DETECTED, POSSIBLY DISK FULL.  COPY ABORTED!\n");
  dos_exit(kFatalStatus);
}

}  // namespace

int16_t copy_file(const char* source, const char* destination) {
  DosPinned from;
  DosTarget to;
  if (!dos_pin(source, &from)) from = DosPinned{};
  if (!dos_target_typed(destination, &to)) to = DosTarget{};
  return copy_pinned_file(from, source, to);
}

int16_t copy_pinned_file(const DosPinned& source, const char* source_path, const DosTarget& destination) {
  // The source is opened alone first, so a missing source leaves no empty
  // destination behind.
  int in = dos_open_pinned(source);
  if (in < 0) {
    console_printf("\n*** Unable to open input file %s!!!\n", source_path);
    dos_exit(kFatalStatus);
  }
  // The copy is written beside the destination and takes its name only
  // when every byte, the time stamp and the close went through; it never
  // gets wider permissions than the source has.
  DosNewFile out;
  if (!dos_new_file_at(destination, in, &out)) {
    dos_close(in);
    return -1;
  }
  uint16_t date = 0, time = 0;
  if (!dos_get_ftime(in, &date, &time)) {
    dos_new_file_discard(&out);
    console_printf("\n*** unable to get date/time stamp for file %s!!! ***\n", source_path);
    dos_exit(kFatalStatus);
  }

  uint8_t buffer[kCopyBlock];
  for (;;) {
    long got = dos_read(in, buffer, kCopyBlock);
    // A failed read must never reach the write as a count.
    if (got < 0) copy_aborted(&out);
    if (got == 0) break;
    if (dos_write(out.handle, buffer, static_cast<size_t>(got)) != got) copy_aborted(&out);
  }
  dos_close(in);
  // A copy without its time stamp is not the copy asked for: the old
  // destination stays.
  if (!dos_set_ftime(out.handle, date, time)) {
    dos_new_file_discard(&out);
    return -1;
  }
  if (!dos_new_file_commit(&out)) copy_aborted(&out);
  return 0;
}
