/*
 * Copies a terminal's terminfo entry into plain strings and numbers, and later fills in the
 * parameters of those strings. term_caps_load passes each string through cap, which strips the
 * padding, and then frees the entry, so callers work from TermCaps alone. term_param and
 * term_param2 share expand, whose results stay in one static table with no lock around it.
 */
#include "screen/term_caps.h"

#if __has_include(<ncursesw/term.h>)
#include <ncursesw/term.h>
#else
#include <term.h>
#endif
// term.h names its capabilities as macros; these are our fields.
#undef lines
#undef columns
#undef cursor_visible

#include <functional>
#include <string_view>

namespace {

// tigetstr gives null for an absent capability and -1 for a name that is no string capability;
// both become "". The result is a copy, so it outlives the entry.
std::string cap(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return "";
  return term_strip_padding(s);
}

bool flag(const char* name) { return tigetflag(name) > 0; }

// tiparm interprets the capability's little stack language on every call,
// some 2000 instructions; a frame asks for the same few moves, colours and
// repeats again and again, so the results are kept.
struct ParamSlot {
  std::string seq;
  // Calls pass a count of 1 or 2, so the -1 of an unfilled slot never matches.
  int a = 0, b = 0, count = -1;
  std::string result;
};
constexpr size_t kParamSlots = 256;
ParamSlot param_slots[kParamSlots];

std::string expand(const std::string& seq, int count, int a, int b) {
  if (seq.empty()) return "";
  size_t h = std::hash<std::string_view>{}(seq);
  // The two multipliers differ so that (3, 5) and (5, 3) hash apart; a plain a ^ b would give both
  // the same value.
  h = (h ^ (static_cast<size_t>(a) * 0x9E3779B1u) ^ (static_cast<size_t>(b) * 0x85EBCA77u) ^ static_cast<size_t>(count));
  ParamSlot& slot = param_slots[(h ^ (h >> 11)) % kParamSlots];
  // Different requests can share a slot, so the whole key is compared; on a mismatch the newer
  // result replaces the older.
  if (slot.count == count && slot.a == a && slot.b == b && slot.seq == seq) return slot.result;
  const char* s = count == 1 ? tiparm(seq.c_str(), a) : tiparm(seq.c_str(), a, b);
  slot.seq = seq;
  slot.a = a;
  slot.b = b;
  slot.count = count;
  slot.result = s ? s : "";
  return slot.result;
}

}  // namespace

std::string term_param(const std::string& seq, int a) { return expand(seq, 1, a, 0); }

std::string term_param2(const std::string& seq, int a, int b) { return expand(seq, 2, a, b); }

std::string term_strip_padding(const std::string& seq) {
  std::string out;
  for (size_t i = 0; i < seq.size(); ++i) {
    if (seq[i] == '$' && i + 1 < seq.size() && seq[i + 1] == '<') {
      size_t j = i + 2;
      while (j < seq.size() && ((seq[j] >= '0' && seq[j] <= '9') || seq[j] == '.' || seq[j] == '*' || seq[j] == '/'))
        ++j;
      if (j < seq.size() && seq[j] == '>') {
        // In "ab$<5>c" i jumps from 2 to the '>' at 5, and the loop's ++i goes on to 'c'. An
        // unclosed "$<5" is kept as text.
        i = j;
        continue;
      }
    }
    out += seq[i];
  }
  return out;
}

TermLoad term_caps_load(const char* term, TermCaps* caps) {
  int err = 0;
  // With err given, setupterm returns an error instead of ending the program itself.
  if (setupterm(term, -1, &err) != 0) return TermLoad::kUnknown;
  caps->cup = cap("cup");
  if (caps->cup.empty()) {
    del_curterm(set_curterm(nullptr));
    return TermLoad::kNoCursor;
  }
  caps->hpa = cap("hpa");
  caps->vpa = cap("vpa");
  caps->home = cap("home");
  caps->cr = cap("cr");
  caps->cuf = cap("cuf");
  caps->cub = cap("cub");
  caps->cuu = cap("cuu");
  caps->cud = cap("cud");
  caps->cuf1 = cap("cuf1");
  caps->cub1 = cap("cub1");
  caps->cuu1 = cap("cuu1");
  caps->cud1 = cap("cud1");
  caps->csr = cap("csr");
  caps->ind = cap("ind");
  caps->ri = cap("ri");
  // Scrolling needs all three, so a csr that is not empty also vouches for ind and ri.
  if (caps->csr.empty() || caps->ind.empty() || caps->ri.empty()) caps->csr.clear();
  caps->rep = cap("rep");
  caps->el = cap("el");
  caps->smul = cap("smul");
  caps->smacs = cap("smacs");
  caps->rmacs = cap("rmacs");
  caps->acsc = cap("acsc");
  caps->enacs = cap("enacs");
  if (caps->rmacs.empty() || caps->acsc.empty()) caps->smacs.clear();
  caps->ich1 = cap("ich1");
  caps->ich = cap("ich");
  caps->smir = cap("smir");
  caps->rmir = cap("rmir");
  caps->bce = flag("bce");
  caps->wraps_at_once = flag("am") && !flag("xenl");
  caps->sgr0 = cap("sgr0");
  caps->setaf = cap("setaf");
  caps->setab = cap("setab");
  caps->bold = cap("bold");
  caps->blink = cap("blink");
  caps->rev = cap("rev");
  caps->civis = cap("civis");
  caps->cnorm = cap("cnorm");
  caps->smcup = cap("smcup");
  caps->rmcup = cap("rmcup");
  caps->clear = cap("clear");
  caps->bel = cap("bel");
  int colours = tigetnum("colors");
  // 256 colours become 16, 8 stay 8, and 4 or an absent count (negative) become 0.
  caps->colours = caps->setaf.empty() || caps->setab.empty() || colours < 8 ? 0 : colours >= 16 ? 16 : 8;
  // Everything needed is copied out: the entry itself can go.
  del_curterm(set_curterm(nullptr));
  return TermLoad::kLoaded;
}

// Call it after term_caps_load, which sets colours afresh.
void term_caps_apply_no_color(TermCaps* caps, const char* no_color) {
  if (no_color != nullptr && *no_color != '\0') caps->colours = 0;
}
