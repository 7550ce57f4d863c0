/*
 * Turns code page 437 cells into what the terminal can show: UTF-8 where it has that, else its
 * line-drawing set, else an ASCII look-alike. look reduces a cell to what can be seen, so that
 * same can compare two cells byte for byte. append_glyph records in the Renderer which set is on,
 * so its calls must run in the order of the output; ascii_of and glyph_bytes only answer questions
 * and write nothing.
 */
#include "screen/glyphs.h"

#include "dos/code_page.h"
#include "screen/cp437.h"
#include "screen/renderer.h"

namespace renderer_detail {

namespace {

// The name in the VT100 line-drawing set of a code page 437 glyph, or 0:
// double lines become single ones, as the set has no others.
char acs_name(uint8_t ch) {
  switch (ch) {
    case 0xC4: case 0xCD: return 'q';
    case 0xB3: case 0xBA: return 'x';
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return 'k';
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return 'm';
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return 'j';
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';
    case 0xC5: case 0xCE: case 0xD8: case 0xD7: return 'n';
    case 0xB0: return 'h';
    case 0xB1: case 0xB2: return 'a';
    case 0xDB: return '0';
    case 0x18: return '-';
    case 0x19: return '.';
    case 0x1A: return '+';
    case 0x1B: return ',';
    case 0x04: return '`';
    case 0xF8: return 'f';
    case 0xF1: return 'g';
    default: return 0;
  }
}

// What the terminal's line-drawing set shows for the glyph, or 0: used only
// without UTF-8, where the other choice is an ASCII look-alike.
char acs_char(const TermCaps& caps, uint8_t ch) {
  if (caps.utf8 || caps.smacs.empty()) return 0;
  char name = acs_name(ch);
  if (name == 0) return 0;
  // acsc holds pairs, a name of the set and then the byte to send for it; a last byte without a
  // partner is not read.
  for (size_t i = 0; i + 1 < caps.acsc.size(); i += 2)
    if (caps.acsc[i] == name) return caps.acsc[i + 1];
  return 0;
}

void set_acs(Renderer* r, bool on, std::string* out) {
  // A run of line glyphs costs one switch, as nothing is sent while the right set is on.
  if (r->caps.smacs.empty() || r->acs == static_cast<int>(on)) return;
  *out += on ? r->caps.smacs : r->caps.rmacs;
  r->acs = on;
}

}  // namespace

Cell look(Cell cell) {
  bool blink = (cell.attr & 0x80) != 0;
  // 'A' in attribute 0x11 becomes a blank in 0x10; in 0x91 it blinks and keeps its glyph.
  if (!blink && (cell.attr & 0x0F) == ((cell.attr >> 4) & 0x07)) cell.ch = ' ';
  if (cell.ch == 0) cell.ch = ' ';
  if (cell.ch == ' ') cell.attr &= 0x70;
  return cell;
}

bool same(Cell a, Cell b) { return a.ch == b.ch && a.attr == b.attr; }

void append_glyph(Renderer* r, uint8_t ch, std::string* out) {
  const TermCaps& caps = r->caps;
  if (caps.utf8) return dos_utf8_append(cp437_to_unicode(ch), out);
  char acs = acs_char(caps, ch);
  set_acs(r, acs != 0, out);
  *out += acs ? acs : cp437_to_ascii(ch);
}

char ascii_of(const TermCaps& caps, uint8_t ch) {
  // Such a glyph is a byte of the other set, so it is no ASCII even if it has a look-alike.
  if (acs_char(caps, ch)) return 0;
  char a = caps.utf8 ? (cp437_to_unicode(ch) < 0x7F ? static_cast<char>(cp437_to_unicode(ch)) : 0) : cp437_to_ascii(ch);
  return a >= 0x20 && a < 0x7F ? a : 0;
}

bool ascii_glyph(const TermCaps& caps, uint8_t ch) { return ascii_of(caps, ch) != 0; }

size_t glyph_bytes(const TermCaps& caps, uint8_t ch) {
  if (!caps.utf8) return 1;
  char32_t u = cp437_to_unicode(ch);
  // 0xC4 is U+2500 and takes 3 bytes; no code page 437 character needs 4.
  return u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
}

}  // namespace renderer_detail
