#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dos/dos.h"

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

std::string upper_text(const std::string& s) {
  std::string u = s;
  dos_upper_text(u.data());
  return u;
}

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
// no two alike: each is its own DOS name and nothing is aliased. Fills the
// result and returns true only then; otherwise the full way decides.
bool all_names_plain(const std::vector<std::string>& host_names, std::vector<std::string>* result) {
  result->clear();
  result->reserve(host_names.size());
  for (const std::string& h : host_names) {
    if (h.size() > 12) return false;
    std::string u = h;
    dos_upper_text(u.data());
    if (!dos_valid_83(u.c_str())) return false;
    result->push_back(std::move(u));
  }
  std::vector<const std::string*> sorted;
  if (!std::is_sorted(result->begin(), result->end())) {
    sorted.reserve(result->size());
    for (const std::string& u : *result) sorted.push_back(&u);
    std::sort(sorted.begin(), sorted.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    for (size_t i = 1; i < sorted.size(); ++i)
      if (*sorted[i] == *sorted[i - 1]) return false;
    return true;
  }
  return std::adjacent_find(result->begin(), result->end()) == result->end();
}

}  // namespace

void dos_upper_text(char* s) {
  for (; *s != '\0'; ++s) *s = static_cast<char>(dos_upper(*s));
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

std::vector<std::string> dos_names_for_folder(const std::vector<std::string>& host_names) {
  std::vector<std::string> plain;
  if (all_names_plain(host_names, &plain)) return plain;
  std::vector<size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), 0);
  if (!std::is_sorted(host_names.begin(), host_names.end()))
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });

  std::vector<std::string> result(host_names.size());
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, long> next_number;
  // Real names first, so that no alias can take one away.
  for (size_t i : order) {
    std::string u = upper_text(host_names[i]);
    if (dos_valid_83(u.c_str()) && taken.insert(u).second) result[i] = u;
  }
  for (size_t i : order) {
    if (!result[i].empty()) continue;
    result[i] = alias_for(host_names[i], taken, &next_number);
    taken.insert(result[i]);
  }
  return result;
}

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
