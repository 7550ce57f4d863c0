/*
 * Finds the archives that paths name, runs the decoder over each and reports a verdict line and a
 * line of totals. For each path, archives_in_path expands it to a list, test_one opens and tests
 * each entry, and both add to one Counts. The exit status comes from comparing the whole archives
 * with the total, so a path that cannot be read has to enter the total too.
 */
#include "archiver/test_archives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "dos/error_words.h"
#include "dos/files.h"
#include "dos/find.h"
#include "dos/names.h"

namespace fs = std::filesystem;

ArcVerdict test_archive_handle(int handle) {
  const int64_t length = dos_seek(handle, 0, SEEK_END);
  // A handle that cannot seek gives a negative length, which is passed on as an empty source.
  ArcBlockSource source(dos_read_at, handle, length < 0 ? 0 : length);
  return arc_test_archive(&source);
}

namespace {

// A file of a folder counts as an archive when its name says so (.ARC, or
// CP/M's .ARK) or when it holds one whatever its name, as old discs keep
// them.
bool looks_like_archive(const std::string& host, const std::string& dos) {
  if (dos_name_matches("*.ARC", dos.c_str()) || dos_name_matches("*.ARK", dos.c_str())) return true;
  // O_NONBLOCK keeps the open from waiting for a writer if the name now leads to a FIFO.
  const int handle = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (handle < 0) return false;
  const int64_t length = dos_seek(handle, 0, SEEK_END);
  ArcBlockSource source(dos_read_at, handle, length < 0 ? 0 : length);
  const bool holds = length > 0 && arc_has_member_header(&source);
  close(handle);
  return holds;
}

}  // namespace

bool archives_in_path(const std::string& path, std::vector<std::string>* archives, std::string* why) {
  archives->clear();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *why = dos_error_words(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    archives->push_back(path);
    return true;
  }
  // An ordinary file of the folder: no hidden (dot) name, no folder, no device.
  std::vector<std::string> hosts;
  std::error_code ec;
  // An error in opening or advancing the iterator ends the loop and is reported after it, so a
  // partly read folder yields no archives at all.
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // Kept apart from ec: a file whose type cannot be read is passed over without ending the walk.
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    hosts.push_back(name);
  }
  if (ec) {
    *why = ec.message();
    return false;
  }
  std::vector<std::string> dos = dos_names_for_folder(hosts);
  // An empty path has already failed in stat, so back() has a character to read.
  const std::string folder = path.back() == '/' ? path : path + "/";
  std::vector<size_t> order;
  for (size_t i = 0; i < hosts.size(); ++i) {
    if (looks_like_archive(folder + hosts[i], dos[i])) order.push_back(i);
  }
  // Sorts indexes, not names, so that hosts and dos stay in step: dos[i] is the DOS name of
  // hosts[i].
  std::sort(order.begin(), order.end(), [&dos](size_t a, size_t b) { return dos[a] < dos[b]; });
  for (size_t i : order) archives->push_back(folder + hosts[i]);
  return true;
}

namespace {

struct Counts {
  int archives = 0;
  int whole = 0;
  int damaged = 0;
  int cut = 0;
  int not_archive = 0;
  int not_supported = 0;
  int unreadable = 0;
};

void count(Counts* c, ArcVerdictKind kind) {
  ++c->archives;
  switch (kind) {
    case ArcVerdictKind::kWhole: ++c->whole; break;
    case ArcVerdictKind::kBadHeader:
    case ArcVerdictKind::kBadMember: ++c->damaged; break;
    case ArcVerdictKind::kCutShort: ++c->cut; break;
    case ArcVerdictKind::kNotArchive: ++c->not_archive; break;
    case ArcVerdictKind::kNotSupported: ++c->not_supported; break;
  }
}

void test_one(const std::string& path, FILE* out, FILE* err, Counts* c) {
  int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) {
    std::fprintf(err, "mivo: %s: %s\n", path.c_str(), std::strerror(errno));
    // Counted in the total but never as whole, which makes the exit status 1.
    ++c->archives;
    ++c->unreadable;
    return;
  }
  ArcVerdict v = test_archive_handle(handle);
  close(handle);
  char text[200];
  std::fprintf(out, "%s: %s\n", path.c_str(), arc_verdict_text(v, text, sizeof text));
  count(c, v.kind);
}

}  // namespace

int test_archives_command(int count_of_paths, char** paths, FILE* out, FILE* err) {
  if (count_of_paths < 1) {
    std::fputs("mivo: --test needs a file or folder to test\n", err);
    return 2;
  }
  Counts c;
  for (int i = 0; i < count_of_paths; ++i) {
    std::vector<std::string> archives;
    std::string why;
    if (!archives_in_path(paths[i], &archives, &why)) {
      std::fprintf(err, "mivo: %s: %s\n", paths[i], why.c_str());
      ++c.archives;
      ++c.unreadable;
      continue;
    }
    // Goes to err only and adds nothing to the counts, so an empty folder does not by itself
    // change the status.
    if (archives.empty()) std::fprintf(err, "mivo: %s: no archives\n", paths[i]);
    for (const std::string& a : archives) test_one(a, out, err, &c);
  }
  std::fprintf(out, "%d archive%s: %d whole, %d damaged, %d cut short, %d not an archive, %d not supported",
               c.archives, c.archives == 1 ? "" : "s", c.whole, c.damaged, c.cut, c.not_archive, c.not_supported);
  if (c.unreadable > 0) std::fprintf(out, ", %d unreadable", c.unreadable);
  std::fputc('\n', out);
  std::fflush(out);
  return c.whole == c.archives ? 0 : 1;
}
