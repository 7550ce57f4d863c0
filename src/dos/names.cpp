#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dos/dos_internal.h"
#include "dos/find.h"
#include "dos/names.h"

namespace {

constexpr bool valid_char_slow(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  for (const char* p = "`!#$%&'()-@^_{}~"; *p != '\0'; ++p)
    if (static_cast<unsigned char>(*p) == c) return true;
  return false;
}

struct ValidChars {
  bool ok[256];
  constexpr ValidChars() : ok() {
    for (int c = 0; c < 256; ++c) ok[c] = valid_char_slow(static_cast<unsigned char>(c));
  }
};
constexpr ValidChars kValidChars;

// Every name of a folder is tested: a table, not a search per character.
bool valid_char(char c) { return kValidChars.ok[static_cast<unsigned char>(c)]; }

// The valid characters of a text, upper-cased, at most max of them.
std::string valid_chars(const std::string& s, size_t max) {
  std::string out;
  for (char c : s) {
    if (out.size() == max) break;
    char u = static_cast<char>(dos_upper(c));
    if (valid_char(u)) out += u;
  }
  return out;
}

// The VFAT way: six characters of the name, ~n, three of the last
// extension. A name with no valid character at all becomes "_".
// next_number remembers, for each name and extension, the first number not
// yet tried: every lower one is taken already, so a folder of many similar
// long names is aliased in one pass.
std::string alias_for(const std::string& host, const std::unordered_set<std::string>& taken,
                      std::unordered_map<std::string, long>* next_number) {
  size_t start = host.find_first_not_of('.');
  std::string bare = start == std::string::npos ? "" : host.substr(start);
  size_t dot = bare.rfind('.');
  std::string base = valid_chars(dot == std::string::npos ? bare : bare.substr(0, dot), 6);
  std::string ext = dot == std::string::npos ? "" : valid_chars(bare.substr(dot + 1), 3);
  if (base.empty()) base.push_back('_');
  long& n = (*next_number)[base + "." + ext];
  if (n == 0) n = 1;
  for (;; ++n) {
    std::string tail = std::to_string(n);
    tail.insert(tail.begin(), '~');
    size_t keep = tail.size() < 8 ? 8 - tail.size() : 0;
    std::string name = base.substr(0, std::min(base.size(), keep));
    name.append(tail);
    if (!ext.empty()) {
      name.push_back('.');
      name.append(ext);
    }
    if (taken.count(name) == 0) return name;
  }
}

// Most folders hold only names that are valid 8.3 names once upper-cased,
// no two alike: each is its own DOS name and nothing is aliased.
template <class HostAt>
bool all_names_plain(size_t n, HostAt host_at) {
  bool in_order = true;
  for (size_t i = 0; i < n; ++i) {
    const char* h = host_at(i);
    size_t len = strnlen(h, 13);
    if (len > 12) return false;
    char u[13];
    std::memcpy(u, h, len + 1);
    dos_upper_text(u);
    if (!dos_valid_83(u)) return false;
    if (i > 0 && in_order && dos_compare_upper(host_at(i - 1), h) >= 0) in_order = false;
  }
  if (in_order) return true;
  std::vector<uint32_t> sorted(n);
  std::iota(sorted.begin(), sorted.end(), 0u);
  std::sort(sorted.begin(), sorted.end(),
            [&](uint32_t a, uint32_t b) { return dos_compare_upper(host_at(a), host_at(b)) < 0; });
  for (size_t i = 1; i < n; ++i)
    if (dos_compare_upper(host_at(sorted[i]), host_at(sorted[i - 1])) == 0) return false;
  return true;
}

// The DOS names of n host names: alias(i, dos) for each whose DOS name is
// not its host name upper-cased, in the byte order of the host names.
// sorted tells that the host names come in that order already. With a
// memory of the folder, a host name keeps the alias the run gave it, no
// alias the run gave goes to another name, and a new one is kept there
// when record is set.
template <class HostAt, class Alias>
void name_folder(size_t n, bool sorted, HostAt host_at, Alias alias, DosAliasMemory* memory, bool record) {
  if (all_names_plain(n, host_at)) return;
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  if (!sorted)
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return std::strcmp(host_at(a), host_at(b)) < 0; });

  std::vector<bool> named(n, false);
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, long> next_number;
  // Real names first, so that no alias can take one away.
  for (size_t i : order) {
    std::string u = dos_upper_string(host_at(i));
    if (dos_valid_83(u.c_str()) && taken.insert(u).second) named[i] = true;
  }
  if (memory != nullptr && !memory->given.empty()) {
    // The aliases the user has seen, on the same files as before.
    for (size_t i : order) {
      if (named[i]) continue;
      auto kept = memory->by_host.find(host_at(i));
      if (kept == memory->by_host.end() || !taken.insert(kept->second).second) continue;
      named[i] = true;
      alias(i, kept->second);
    }
    // Those of files that are gone stay theirs.
    taken.insert(memory->given.begin(), memory->given.end());
  }
  for (size_t i : order) {
    if (named[i]) continue;
    std::string dos = alias_for(host_at(i), taken, &next_number);
    alias(i, dos);
    if (memory != nullptr && record) {
      memory->by_host.insert_or_assign(host_at(i), dos);
      memory->given.insert(dos);
    }
    taken.insert(std::move(dos));
  }
}

// What the run has given as aliases, by folder (device and inode).
std::map<std::pair<uint64_t, uint64_t>, DosAliasMemory> folder_memories;

}  // namespace

void dos_upper_text(char* s) {
  for (; *s != '\0'; ++s) *s = static_cast<char>(dos_upper(*s));
}

std::string dos_upper_string(std::string text) {
  for (char& c : text) c = static_cast<char>(dos_upper(static_cast<unsigned char>(c)));
  return text;
}

std::string dos_lower_string(std::string text) {
  for (char& c : text) c = static_cast<char>(dos_lower(static_cast<unsigned char>(c)));
  return text;
}

int dos_compare_upper(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = dos_upper(static_cast<unsigned char>(*a)), cb = dos_upper(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

bool dos_equal_upper(const std::string& a, const std::string& b) {
  return a.size() == b.size() && dos_compare_upper(a.c_str(), b.c_str()) == 0;
}

bool dos_valid_83(const char* name) {
  if (name == nullptr) return false;
  size_t base = 0;
  while (valid_char(name[base])) ++base;
  if (base < 1 || base > 8) return false;
  if (name[base] == '\0') return true;
  if (name[base] != '.') return false;
  size_t ext = 0;
  while (valid_char(name[base + 1 + ext])) ++ext;
  return ext >= 1 && ext <= 3 && name[base + 1 + ext] == '\0';
}

std::vector<std::string> dos_names_for_folder(const std::vector<std::string>& host_names, DosAliasMemory* memory,
                                              bool record) {
  std::vector<std::string> result;
  result.reserve(host_names.size());
  for (const std::string& h : host_names) result.push_back(dos_upper_string(h));
  name_folder(
      host_names.size(), std::is_sorted(host_names.begin(), host_names.end()),
      [&](size_t i) { return host_names[i].c_str(); }, [&](size_t i, const std::string& dos) { result[i] = dos; }, memory, record);
  return result;
}

std::vector<std::string> dos_names_in_folder(const std::string& host_folder, const std::vector<std::string>& host_names) {
  struct stat st;
  if (stat(host_folder.c_str(), &st) != 0) return dos_names_for_folder(host_names);
  return dos_names_for_folder(host_names, &dos_detail::alias_memory(st.st_dev, st.st_ino), true);
}

namespace dos_detail {

DosAliasMemory& alias_memory(uint64_t dev, uint64_t ino) { return folder_memories[{dev, ino}]; }

void forget_aliases() { folder_memories.clear(); }

// One line per alias: the folder's device and inode, the host name's
// length and bytes (none for an alias whose file is gone), and the alias.
int share_aliases() {
  bool any = false;
  for (const auto& [folder, memory] : folder_memories) any = any || !memory.given.empty();
  if (!any) return -1;
  std::string text;
  for (const auto& [folder, memory] : folder_memories) {
    std::unordered_set<std::string> placed;
    // clang 14 lets no lambda capture a structured binding.
    const auto& id = folder;
    auto line = [&](const std::string& host, const std::string& alias) {
      text += std::to_string(id.first) + ' ' + std::to_string(id.second) + ' ' + std::to_string(host.size()) + ' ';
      text += host;
      text += alias;
      text += '\n';
    };
    for (const auto& [host, alias] : memory.by_host) {
      line(host, alias);
      placed.insert(alias);
    }
    for (const std::string& alias : memory.given)
      if (placed.count(alias) == 0) line("", alias);
  }
  int fd = memfd_create("mivo-aliases", 0);  // inherited: no MFD_CLOEXEC
  if (fd < 0) return -1;
  for (size_t done = 0; done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return fd;
}

void take_shared_aliases(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::string text(static_cast<size_t>(st.st_size), '\0');
  for (size_t done = 0; done < text.size();) {
    ssize_t n = pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end) {
    char* after;
    uint64_t dev = std::strtoull(p, &after, 10);
    uint64_t ino = std::strtoull(after, &after, 10);
    size_t length = std::strtoull(after, &after, 10);
    if (*after != ' ' || static_cast<size_t>(end - after - 1) < length) return;
    const char* host = after + 1;
    const char* alias = host + length;
    const char* nl = static_cast<const char*>(std::memchr(alias, '\n', static_cast<size_t>(end - alias)));
    if (nl == nullptr || nl - alias > 12) return;
    DosAliasMemory& memory = alias_memory(dev, ino);
    std::string dos(alias, nl);
    if (length > 0) memory.by_host.insert_or_assign(std::string(host, length), dos);
    memory.given.insert(std::move(dos));
    p = nl + 1;
  }
}

void name_entries(const FolderListing& listing) {
  if (listing.named) return;
  listing.named = true;
  // Where each name starts, for the while of the naming only.
  std::vector<uint32_t> starts;
  starts.reserve(listing.count);
  for (size_t at = 0, i = 0; i < listing.count; ++i) {
    starts.push_back(static_cast<uint32_t>(at + 1));
    at += 2 + std::strlen(listing.names->c_str() + at + 1);
  }
  const char* names = listing.names->c_str();
  listing.aliases.clear();
  name_folder(
      starts.size(), true, [&](size_t i) { return names + starts[i]; },
      [&](size_t i, const std::string& dos) {
        FolderAlias a{static_cast<uint32_t>(i), {}};
        std::memcpy(a.dos, dos.c_str(), std::min(dos.size(), sizeof a.dos - 1));
        listing.aliases.push_back(a);
      },
      listing.folder_known ? &alias_memory(listing.dev, listing.ino) : nullptr, true);
  std::sort(listing.aliases.begin(), listing.aliases.end(),
            [](const FolderAlias& a, const FolderAlias& b) { return a.index < b.index; });
  listing.aliases.shrink_to_fit();
}

const char* first_upper_alike(const FolderListing& listing, const char* upper) {
  // Real names are given first, in byte order: the first host name that
  // upper-cases to a valid name bears it, whatever else the folder holds.
  const char* names = listing.names->c_str();
  for (size_t at = 0, i = 0; i < listing.count; ++i) {
    const char* host = names + at + 1;
    if (dos_compare_upper(host, upper) == 0) return host;
    at += 2 + std::strlen(host);
  }
  return nullptr;
}

void FolderCursor::next() {
  at_ += 1 + std::strlen(host()) + 1;
  ++index_;
  while (alias_ < listing_->aliases.size() && listing_->aliases[alias_].index < index_) ++alias_;
}

void FolderCursor::dos(char (&out)[13]) const {
  if (alias_ < listing_->aliases.size() && listing_->aliases[alias_].index == index_) {
    std::memcpy(out, listing_->aliases[alias_].dos, sizeof out);
    return;
  }
  // Without an alias the name is a valid 8.3 one: it fits.
  const char* h = host();
  size_t len = strnlen(h, sizeof out - 1);
  std::memcpy(out, h, len);
  out[len] = '\0';
  dos_upper_text(out);
}

}  // namespace dos_detail

bool dos_member_name_safe(const char* stored) {
  if (stored[0] == '\0' || std::strcmp(stored, ".") == 0) return false;
  if (std::strpbrk(stored, "\\/:") != nullptr || std::strstr(stored, "..") != nullptr) return false;
  for (const char* c = stored; *c != '\0'; ++c) {
    if (dos_is_control(*c)) return false;
  }
  return true;
}

bool dos_member_place(const char* word, DosMemberPlace* place) {
  const char* colon = std::strrchr(word, ':');
  if (colon == nullptr || colon[1] == '\0') return false;
  uint64_t n = 0;
  for (const char* c = colon + 1; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(*c - '0');
    if (n > UINT32_MAX) n = UINT32_MAX;
  }
  place->name_length = static_cast<size_t>(colon - word);
  place->position = static_cast<uint32_t>(n);
  return true;
}
