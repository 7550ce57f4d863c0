/*
 * Notes stop signals in one flag that the tools poll, and reads or writes whole streams through a
 * descriptor, going on after interrupted and partial calls.
 */
#include <errno.h>
#include <unistd.h>

#include "tools/tools.h"

namespace {

volatile sig_atomic_t stop_signal = 0;

void note_stop(int sig) { stop_signal = sig; }

}  // namespace

void catch_stop_signals() {
  // The flags stay zero, without SA_RESTART, so a blocked read or write returns EINTR; hence the
  // retries below.
  struct sigaction stop = {};
  stop.sa_handler = note_stop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGHUP, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGQUIT, &stop, nullptr);
}

int stop_signal_seen() { return stop_signal; }

ReadEnd read_up_to(int fd, size_t most, std::string* bytes) {
  char buf[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadEnd::kError;
    if (n == 0) return ReadEnd::kEnd;
    bytes->append(buf, static_cast<size_t>(n));
    // Tested after the whole chunk is appended, so bytes may overshoot most.
    if (bytes->size() > most) return ReadEnd::kMore;
  }
}

bool write_all(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}
