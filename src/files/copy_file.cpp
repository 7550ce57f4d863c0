#include <cstdint>

#include "dos/dos.h"
#include "files/file_ops.h"
#include "screen/console.h"

namespace {

constexpr size_t kCopyBlock = 10000;

[[noreturn]] void copy_aborted() {
  console_printf("\n *** AN ERROR WAS DETECTED, POSSIBLY DISK FULL.  COPY ABORTED!\n");
  dos_exit(0);
}

}  // namespace

int16_t copy_file(const char* source, const char* destination) {
  // The source is opened alone first, so a missing source leaves no empty
  // destination behind.
  int in = dos_open(source, kDosRead);
  if (in < 0) {
    console_printf("\n*** Unable to open input file %s!!!\n", source);
    dos_exit(0);
  }
  int out = dos_open_or_create(destination);
  if (out < 0) {
    dos_close(in);
    return -1;
  }
  uint16_t date = 0, time = 0;
  if (!dos_get_ftime(in, &date, &time)) {
    console_printf("\n*** unable to get date/time stamp for file %s!!! ***\n", source);
    dos_exit(0);
  }

  uint8_t buffer[kCopyBlock];
  for (;;) {
    long got = dos_read(in, buffer, kCopyBlock);
    // A failed read must never reach the write as a count.
    if (got < 0) copy_aborted();
    if (got == 0) break;
    if (dos_write(out, buffer, static_cast<size_t>(got)) != got) copy_aborted();
  }
  // A zero-byte write does not cut a file here, so an older, longer
  // destination is cut at the copied length explicitly.
  if (!dos_truncate_here(out)) copy_aborted();

  dos_set_ftime(out, date, time);
  dos_close(in);
  dos_close(out);
  return 0;
}
