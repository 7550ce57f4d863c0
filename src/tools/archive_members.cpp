#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "arc/arc.h"
#include "dos/code_page.h"
#include "dos/files.h"
#include "dos/names.h"
#include "tools/tools.h"

namespace {

// Called by arc_walk for a member header. The stored length covers header and packed data
// together: a 29-byte header with 100 packed bytes gives 129, so position + length is the offset
// just after the member.
bool keep_member(void* context, const ArcHeader& header, int64_t position) {
  static_cast<std::vector<StoredMember>*>(context)->push_back(
      {header.name, header.method, position, static_cast<int64_t>(header.header_size) + header.packed_size,
       header.packed_size, header.unpacked_size, header.crc});
  return true;
}

}  // namespace

bool read_members(const char* dos_path, std::vector<StoredMember>* members) {
  ArchiveShape shape;
  return read_archive(dos_path, members, &shape);
}

// False means only that the archive could not be opened, and both results are then empty. Damage
// still returns true and is told by the shape.
bool read_archive(const char* dos_path, std::vector<StoredMember>* members, ArchiveShape* shape) {
  members->clear();
  *shape = ArchiveShape{};
  int handle = dos_open(dos_path, kDosRead);
  if (handle < 0) return false;
  read_open_archive(handle, members, shape);
  dos_close(handle);
  return true;
}

void read_open_archive(int handle, std::vector<StoredMember>* members, ArchiveShape* shape) {
  members->clear();
  *shape = ArchiveShape{};
  int64_t length = dos_seek(handle, 0, SEEK_END);
  // A failed seek counts as length 0, so the walk sees an empty source.
  shape->length = length < 0 ? 0 : length;
  ArcBlockSource src(dos_read_at, handle, shape->length);
  shape->first = arc_first_marker(&src);
  ArcWalkResult walk = arc_walk(&src, keep_member, members);
  shape->end = walk.end;
  shape->end_position = walk.position;
  shape->rest = walk.position;
  // The member with the empty name is the last one read; what follows its
  // data was never looked at.
  if (walk.end == ArcWalkEnd::kEmptyName && !members->empty()) {
    shape->rest = members->back().position + members->back().length;
  }
  // A header can claim more data than the file holds, so the offset is held to the file's length.
  shape->rest = std::min(shape->rest, shape->length);
}

bool member_whole(const StoredMember& member, const ArchiveShape& shape) {
  return member.position + member.length <= shape.length;
}

// The walk's own failure is reported first; otherwise only the last member is tested for missing
// data. An empty result means neither was found.
std::string archive_damage(const std::vector<StoredMember>& members, const ArchiveShape& shape) {
  const std::string at = std::to_string(shape.end_position);
  if (shape.end == ArcWalkEnd::kInvalidMarker) return "the bytes at offset " + at + " are no member header";
  if (shape.end == ArcWalkEnd::kCutHeader) return "the member header at offset " + at + " is cut short";
  if (!members.empty() && !member_whole(members.back(), shape)) {
    return "member " + shown_member_name(members.back().name) + " is cut short";
  }
  return "";
}

bool copy_span(int from, int64_t position, int64_t length, int to) {
  SpanWriter w(from, to);
  return w.copy(position, length) && w.finish();
}

bool SpanWriter::copy(int64_t position, int64_t length) {
  if (length <= 0) return ok_;
  // Members kept side by side go as one span.
  if (span_length_ > 0 && position == span_position_ + span_length_) {
    span_length_ += length;
    return ok_;
  }
  if (!copy_pending()) return false;
  span_position_ = position;
  span_length_ = length;
  return ok_;
}

bool SpanWriter::put(const void* bytes, size_t count) {
  if (!copy_pending()) return false;
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  for (size_t done = 0; done < count;) {
    if (buf_.size() == kBlock && !flush()) return false;
    size_t n = std::min(count - done, kBlock - buf_.size());
    buf_.insert(buf_.end(), b + done, b + done + n);
    done += n;
  }
  return true;
}

bool SpanWriter::finish() { return copy_pending() && flush(); }

bool SpanWriter::copy_pending() {
  while (ok_ && span_length_ > 0) {
    if (buf_.size() == kBlock && !flush()) return false;
    size_t room = kBlock - buf_.size();
    size_t want = span_length_ < static_cast<int64_t>(room) ? static_cast<size_t>(span_length_) : room;
    size_t had = buf_.size();
    buf_.resize(had + want);
    long got = dos_read_at(from_, span_position_, buf_.data() + had, want);
    if (got < 0) {
      buf_.resize(had);
      ok_ = false;
      return false;
    }
    buf_.resize(had + static_cast<size_t>(got));
    if (got == 0) span_length_ = 0;  // cut by the end of the file: goes as it is
    span_position_ += got;
    span_length_ -= got;
  }
  return ok_;
}

bool SpanWriter::flush() {
  if (ok_ && !buf_.empty()) ok_ = dos_write(to_, buf_.data(), buf_.size()) == static_cast<long>(buf_.size());
  buf_.clear();
  return ok_;
}

bool write_selection(const char* dos_path, const std::vector<StoredMember>& members, const std::string& host_file) {
  int handle = dos_open(dos_path, kDosRead);
  if (handle < 0) return false;
  int out = open(host_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = out >= 0;
  if (ok) {
    SpanWriter w(handle, out);
    for (size_t i = 0; ok && i < members.size(); ++i) ok = w.copy(members[i].position, members[i].length);
    const uint8_t end_marker[2] = {kArcMarker, 0};
    ok = ok && w.put(end_marker, 2) && w.finish();
  }
  if (out >= 0) ok = close(out) == 0 && ok;
  dos_close(handle);
  return ok;
}

std::vector<bool> members_named(const char* tool, const std::string& archive_dos,
                                const std::vector<StoredMember>& members, const std::vector<std::string>& names,
                                bool* all_found) {
  std::vector<bool> chosen(members.size(), false);
  for (const std::string& word : names) {
    bool found = false;
    DosMemberPlace place;
    if (dos_member_place(word.c_str(), &place)) {
      // One member, and only while it still has the name it was chosen by.
      const std::string name = word.substr(0, place.name_length);
      const size_t i = place.position - size_t{1};
      if (place.position >= 1 && i < members.size() && dos_equal_upper(name, members[i].name))
        chosen[i] = found = true;
    } else {
      for (size_t i = 0; i < members.size(); ++i) {
        if (dos_equal_upper(word, members[i].name)) chosen[i] = found = true;
      }
    }
    if (!found) {
      tool_error(tool, shown_member_name(dos_upper_string(word)) + " not found in " + archive_dos);
      *all_found = false;
    }
  }
  return chosen;
}

namespace {

// The small letter of a code page 437 capital (the DOS upper case of the
// letters with accents), else the byte itself.
unsigned char cp437_lower(unsigned char c) {
  switch (c) {
    case 0x80: return 0x87;  // C cedilla
    case 0x8E: return 0x84;  // A diaeresis
    case 0x8F: return 0x86;  // A ring
    case 0x90: return 0x82;  // E acute
    case 0x92: return 0x91;  // AE
    case 0x99: return 0x94;  // O diaeresis
    case 0x9A: return 0x81;  // U diaeresis
    case 0xA5: return 0xA4;  // N tilde
    default: return c;
  }
}

}  // namespace

std::string member_host_name(const std::string& stored) {
  // A name stored in upper case only was made on DOS, where case meant
  // nothing; one with lower-case letters was made on a host where it does.
  const bool any_lower = std::any_of(stored.begin(), stored.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  std::string host;
  for (char c : stored) {
    unsigned char u = static_cast<unsigned char>(any_lower ? c : dos_lower(c));
    // A code page byte is the letter DOS showed, in the host's UTF-8; a
    // control byte is no character of a name.
    if (u >= 0x80) {
      dos_utf8_append(dos_cp437_to_unicode(any_lower ? u : cp437_lower(u)), &host);
    } else {
      host.push_back(dos_is_control(static_cast<char>(u)) ? '_' : static_cast<char>(u));
    }
  }
  // A leading dot would hide the file from MIVO's directory search.
  if (!host.empty() && host[0] == '.') host[0] = '_';
  return host;
}

// Makes a name fit for messages: the byte 0x82 is shown as the four characters \x82, which with
// the closing null fill hex exactly.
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
