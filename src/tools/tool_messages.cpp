/*
 * Puts failures on standard error and gives each the exit status that tells its kind.
 */
#include <errno.h>
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "dos/drives.h"
#include "dos/error_words.h"
#include "tools/tools.h"

void tool_error(const char* tool, const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", tool, text.c_str());
}

bool tool_init_drives(const char* tool) {
  std::string error;
  if (dos_init_drives(&error)) return true;
  tool_error(tool, error);
  return false;
}

WriteFailure write_failure(int err) {
  if (err == EFBIG) return {"the file-size limit was reached", 128 + SIGXFSZ};
  // A used-up quota is reported as ENOSPC too, so both end the tool with 28.
  return {dos_error_words(err), err == ENOSPC || err == EDQUOT ? ENOSPC : 1};
}
