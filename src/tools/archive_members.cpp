#include <cstdio>

#include "arc/arc.h"
#include "dos/dos.h"
#include "tools/tools.h"

namespace {

bool keep_member(void* context, const ArcHeader& header, int64_t position) {
  static_cast<std::vector<StoredMember>*>(context)->push_back(
      {header.name, header.method, position, static_cast<int64_t>(header.header_size) + header.packed_size,
       header.crc, header.unpacked_size});
  return true;
}

}  // namespace

bool read_members(const char* dos_path, std::vector<StoredMember>* members) {
  members->clear();
  int handle = dos_open(dos_path, kDosRead);
  if (handle < 0) return false;
  int64_t length = dos_seek(handle, 0, SEEK_END);
  ArcBlockSource src(dos_read_at, handle, length < 0 ? 0 : length);
  arc_walk(&src, keep_member, members);
  dos_close(handle);
  return true;
}

bool write_selection(const char* dos_path, const std::vector<StoredMember>& members, const std::string& host_file) {
  int handle = dos_open(dos_path, kDosRead);
  if (handle < 0) return false;
  std::FILE* out = std::fopen(host_file.c_str(), "wb");
  bool ok = out != nullptr;
  std::vector<uint8_t> buf(1 << 16);
  for (size_t i = 0; ok && i < members.size(); ++i) {
    int64_t left = members[i].length;
    ok = dos_seek(handle, members[i].position, SEEK_SET) == members[i].position;
    while (ok && left > 0) {
      size_t want = left < static_cast<int64_t>(buf.size()) ? static_cast<size_t>(left) : buf.size();
      long got = dos_read(handle, buf.data(), want);
      if (got <= 0) break;  // a member cut by the end of the file goes as it is
      ok = std::fwrite(buf.data(), 1, static_cast<size_t>(got), out) == static_cast<size_t>(got);
      left -= got;
    }
  }
  const uint8_t end_marker[2] = {kArcMarker, 0};
  ok = ok && std::fwrite(end_marker, 1, 2, out) == 2;
  if (out != nullptr) ok = std::fclose(out) == 0 && ok;
  dos_close(handle);
  return ok;
}

std::vector<bool> members_named(const char* tool, const std::string& archive_dos,
                                const std::vector<StoredMember>& members, const std::vector<std::string>& names,
                                bool* all_found) {
  std::vector<bool> chosen(members.size(), false);
  for (const std::string& name : names) {
    bool found = false;
    for (size_t i = 0; i < members.size(); ++i) {
      if (equal_ignoring_case(name, members[i].name)) chosen[i] = found = true;
    }
    if (!found) {
      tool_error(tool, shown_member_name(upper_ascii(name)) + " not found in " + archive_dos);
      *all_found = false;
    }
  }
  return chosen;
}

std::string member_host_name(const std::string& stored) {
  std::string host = lower_ascii(stored);
  // A leading dot would hide the file from MIVO's directory search, and a
  // code page byte is no character of the host's.
  for (char& c : host) {
    if (dos_is_control(c) || static_cast<unsigned char>(c) >= 0x80) c = '_';
  }
  if (!host.empty() && host[0] == '.') host[0] = '_';
  return host;
}

std::string shown_member_name(const std::string& stored) {
  std::string shown;
  for (char c : stored) {
    unsigned char u = static_cast<unsigned char>(c);
    if (dos_is_control(c) || u >= 0x80) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      shown += hex;
    } else {
      shown += c;
    }
  }
  return shown;
}
