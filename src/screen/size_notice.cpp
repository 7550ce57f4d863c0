#include "screen/size_notice.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "screen/renderer.h"

namespace renderer_detail {

namespace {

// The notice's phrases laid out in lines of the width: joined while they
// fit, a phrase too wide broken between its words ("80 x 25" is one), a word
// too wide cut. False when a word was cut or the lines are more than height.
bool lay_out_notice(const std::vector<std::vector<std::string>>& phrases, const char* joiner, size_t width,
                    size_t height, std::vector<std::string>* lines) {
  lines->assign(1, "");
  bool cut = false;
  auto add = [&](const std::string& text, const char* gap) {
    std::string& line = lines->back();
    if (line.empty() || line.size() + strlen(gap) + text.size() > width) {
      if (!line.empty()) lines->emplace_back();
      std::string rest = text;
      while (rest.size() > width) {
        cut = true;
        lines->back() = rest.substr(0, width);
        lines->emplace_back();
        rest.erase(0, width);
      }
      lines->back() = rest;
    } else {
      line += gap + text;
    }
  };
  for (const std::vector<std::string>& words : phrases) {
    std::string whole;
    for (const std::string& w : words) whole += (whole.empty() ? "" : " ") + w;
    const std::string& line = lines->back();
    if ((line.empty() ? 0 : line.size() + strlen(joiner)) + whole.size() <= width) {
      add(whole, joiner);
      continue;
    }
    if (!line.empty()) lines->emplace_back();
    for (const std::string& w : words) add(w, " ");
  }
  return !cut && lines->size() <= height;
}

}  // namespace

// The shortest form, cut to the terminal, for the smallest sizes.
void write_notice(Renderer* r, std::string* out) {
  char size_text[32];
  snprintf(size_text, sizeof size_text, "%d x %d", r->cols, r->lines);
  const std::string size = size_text;
  const struct {
    std::vector<std::vector<std::string>> phrases;
    const char* joiner;
  } forms[] = {
      {{{"mivo", "needs", "a", "terminal"},
        {"of", "80 x 25", "characters;"},
        {"this", "one", "is", size + "."},
        {"Alt-X", "ends", "mivo."}},
       " "},
      {{{"mivo", "needs", "80 x 25;"}, {"this", "is", size + "."}, {"Alt-X", "ends", "mivo."}}, " "},
      {{{"size", size}, {"need", "80 x 25"}, {"Alt-X", "quits"}}, "; "},
      {{{size}, {"80 x 25"}, {"Alt-X"}}, "; "},
  };
  const size_t width = r->cols > 0 ? static_cast<size_t>(r->cols) : 1;
  const size_t height = r->lines > 0 ? static_cast<size_t>(r->lines) : 1;
  std::vector<std::string> lines;
  for (const auto& form : forms)
    if (lay_out_notice(form.phrases, form.joiner, width, height, &lines)) break;
  // A terminal that scrolls at its last cell gets one cell less there.
  const bool short_corner = r->caps.wraps_at_once;
  *out += r->caps.sgr0;
  *out += r->caps.clear;
  for (size_t i = 0; i < lines.size() && i < height; ++i) {
    std::string& line = lines[i];
    if (short_corner && i + 1 == height && line.size() >= width) line.resize(width - 1);
    *out += term_param2(r->caps.cup, static_cast<int>(i), 0);
    *out += line;
  }
  *out += r->caps.civis;
  renderer_forget(r);
  r->cursor_visible = 0;
}

}  // namespace renderer_detail
