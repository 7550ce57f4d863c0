#include "screen/term_pen.h"

#include "screen/renderer.h"

namespace renderer_detail {

namespace {

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The parameters of a sequence of the form ESC [ params m, or false.
bool sgr_params(const std::string& seq, std::string* params) {
  if (seq.size() < 3 || seq.compare(0, 2, "\x1b[") != 0 || seq.back() != 'm') return false;
  for (size_t i = 2; i + 1 < seq.size(); ++i)
    if (!(seq[i] == ';' || (seq[i] >= '0' && seq[i] <= '9'))) return false;
  *params = seq.substr(2, seq.size() - 3);
  return true;
}

}  // namespace

TermPen pen_of(uint8_t attr, const TermCaps& caps) {
  TermPen p;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  p.blink = (attr & 0x80) != 0;
  if (caps.colours == 0) {
    p.rev = bg != 0;
    p.bold = fg >= 8;
    // Red, the colour of marks, is underlined: with bold and reverse alone a
    // red mark under the bar would look as any bright text there.
    p.ul = (fg & 7) == 4 && !caps.smul.empty();
    return p;
  }
  if (caps.colours < 16 && fg >= 8) {
    p.bold = true;
    fg -= 8;
  }
  p.fg = fg < 8 ? kPcToAnsi[fg] : kPcToAnsi[fg - 8] + 8;
  p.bg = kPcToAnsi[bg];
  return p;
}

// The sequences that turn on what is wanted, after a reset when anything
// must go off; one SGR when they all are of the ANSI form.
void write_pen(Renderer* r, const TermPen& want, std::string* out) {
  if (r->pen_known && r->pen == want) return;
  const TermPen& had = r->pen;
  const TermCaps& caps = r->caps;
  bool reset = !r->pen_known || (had.bold && !want.bold) || (had.blink && !want.blink) || (had.rev && !want.rev) ||
               (had.ul && !want.ul) || (want.fg < 0 && had.fg >= 0) || (want.bg < 0 && had.bg >= 0);
  std::string parts[7];
  int n = 0;
  if (want.bold && (reset || !had.bold)) parts[n++] = caps.bold;
  if (want.blink && (reset || !had.blink)) parts[n++] = caps.blink;
  if (want.rev && (reset || !had.rev)) parts[n++] = caps.rev;
  if (want.ul && (reset || !had.ul)) parts[n++] = caps.smul;
  if (want.fg >= 0 && (reset || want.fg != had.fg)) parts[n++] = term_param(caps.setaf, want.fg);
  if (want.bg >= 0 && (reset || want.bg != had.bg)) parts[n++] = term_param(caps.setab, want.bg);
  // The first reset of a session is the terminal's whole sgr0 (it may also
  // choose the character set); later ones are a 0 among the parameters.
  std::string joined, p;
  bool ansi = r->pen_known || !reset;
  if (reset && ansi) {
    ansi = caps.sgr0.size() >= 3 && (caps.sgr0.ends_with("\x1b[m") || caps.sgr0.ends_with("\x1b[0m"));
    joined.push_back('0');
  }
  for (int i = 0; i < n && ansi; ++i) {
    ansi = sgr_params(parts[i], &p);
    if (!joined.empty()) joined += ';';
    joined += p;
  }
  if (ansi) {
    *out += "\x1b[" + joined + "m";
  } else {
    if (reset) *out += caps.sgr0;
    for (int i = 0; i < n; ++i) *out += parts[i];
  }
  // The whole sgr0 may also leave the line-drawing set.
  if (reset && !ansi) r->acs = !caps.rmacs.empty() && caps.sgr0.find(caps.rmacs) != std::string::npos ? 0 : -1;
  r->pen = want;
  r->pen_known = true;
}

}  // namespace renderer_detail
