#include "arc/arc.h"
#include "dos/dos.h"
#include "tools/tools.h"

namespace {

// The archive's bytes through a DOS file handle.
struct DosFileSource : ArcSource {
  int handle;
  int64_t size;
  explicit DosFileSource(int h) : handle(h) {
    size = dos_seek(handle, 0, 2);
    if (size < 0) size = 0;
  }
  int64_t length() override { return size; }
  size_t read_at(int64_t offset, uint8_t* buf, size_t count) override {
    if (dos_seek(handle, offset, 0) != offset) return 0;
    long n = dos_read(handle, buf, count);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
};

bool keep_member(void* context, const ArcHeader& header, int64_t) {
  static_cast<std::vector<StoredMember>*>(context)->push_back({header.name, header.method});
  return true;
}

bool has_wildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

}  // namespace

bool read_members(const char* dos_path, std::vector<StoredMember>* members) {
  members->clear();
  int handle = dos_open(dos_path, kDosRead);
  if (handle < 0) return false;
  DosFileSource src(handle);
  arc_walk(&src, keep_member, members);
  dos_close(handle);
  return true;
}

bool member_matches(const std::string& request, const std::string& stored) {
  if (!has_wildcard(request)) return equal_ignoring_case(request, stored);
  return dos_name_matches(upper_ascii(request).c_str(), upper_ascii(stored).c_str());
}

bool member_name_is_safe(const std::string& stored) {
  if (stored.empty() || stored == ".") return false;
  if (stored.find_first_of("/\\:") != std::string::npos) return false;
  return stored.find("..") == std::string::npos;
}
