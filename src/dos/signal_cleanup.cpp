#include "dos/dos_internal.h"
#include "dos/find.h"
#include "dos/scratch.h"
#include "dos/signal_cleanup.h"

namespace {

// Long enough for arc to finish an archive that pkarc lets it complete.
constexpr int kChildrenTidyMs = 30000;

}  // namespace

void dos_signal_cleanup() {
  // The children first: a tool's files may be in a registered folder.
  dos_detail::stop_children(kChildrenTidyMs);
  dos_scratch_remove_all();
}
