#include "dos/dos.h"
#include "dos/dos_internal.h"

void dos_signal_cleanup() {
  // The children first: a tool's files may be in a registered folder.
  dos_detail::stop_children();
  dos_scratch_remove_all();
}
