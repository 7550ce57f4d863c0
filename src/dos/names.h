// DOS names: upper case, the 8.3 form, names that are safe to extract,
// and the aliases that host names without a DOS form get.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dos/fixed_text.h"

// The upper case of a typed or stored character as DOS gives it: a to z
// become A to Z, every other code (~ { | } and the bytes above 127
// included) stays as it is.
constexpr int dos_upper(int c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }
// The host's lower-case form of a DOS name's character: A to Z only.
constexpr int dos_lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
// Every character of the text through dos_upper, in place.
void dos_upper_text(char* s);
// The text with every character through dos_upper, or dos_lower.
std::string dos_upper_string(std::string text);
std::string dos_lower_string(std::string text);
// The order of two texts once upper-cased (< 0, 0, > 0), without making
// either: names as DOS compares them.
int dos_compare_upper(const char* a, const char* b);
bool dos_equal_upper(const std::string& a, const std::string& b);
// Upper-cases a typed name or path as DOS does: a to z only.
template <size_t N>
void upper_case_dos(FixedText<N>* text) { dos_upper_text(text->data()); }

// True when the text is a valid 8.3 DOS name as it stands (upper case).
bool dos_valid_83(const char* name);

// A byte that a terminal would act on: below 0x20, or 0x7F.
constexpr bool dos_is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }
// May a name stored in an archive become a file in the folder it is
// extracted into? Not when it could leave it (\, /, :, ..), is empty or
// ".", or holds a control byte that would reach a terminal.
bool dos_member_name_safe(const char* stored);
// Does a word name a member by its place, NAME:N? N is the member's place
// from 1 in the header walk, all digits after the last colon; a value too
// big for 32 bits reads as UINT32_MAX, a place no archive has.
struct DosMemberPlace {
  size_t name_length;  // of NAME, before the last colon
  uint32_t position;
};
bool dos_member_place(const char* word, DosMemberPlace* place);

// The DOS names of the entries of one host folder, given its host names in
// any order; result[i] belongs to host_names[i]. Valid names keep their
// upper-cased form, the rest (and later names that upper-case alike) get
// VFAT-style aliases (LONGFI~1.TEX), assigned in the byte order of the host
// names, so they stay the same while the folder does not change.
// What one run has given as aliases in one folder: the alias of each host
// name, and every alias given, also those whose file is gone.
struct DosAliasMemory {
  std::unordered_map<std::string, std::string> by_host;
  std::unordered_set<std::string> given;
};
// With a memory, each host name in it keeps its alias (unless a real name
// now holds it), no alias given goes to another host name, and a new one
// takes the next free number; record keeps the new ones in the memory.
std::vector<std::string> dos_names_for_folder(const std::vector<std::string>& host_names,
                                              DosAliasMemory* memory = nullptr, bool record = false);
// The same for the host names of one host folder, with the aliases that
// the run has given there.
std::vector<std::string> dos_names_in_folder(const std::string& host_folder, const std::vector<std::string>& host_names);
