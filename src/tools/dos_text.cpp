#include "dos/code_page.h"
#include "tools/tools.h"

namespace {

// The length of the UTF-8 sequence at text[i], 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF included).
size_t utf8_length(const std::string& text, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = at(i);
  if (b < 0x80) return 1;
  size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  const unsigned char second = at(i + 1);
  if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second > 0x9F)) return 0;
  if ((b == 0xF0 && second < 0x90) || (b == 0xF4 && second > 0x8F)) return 0;
  return n;
}

}  // namespace

TextForm text_form(const std::string& bytes) {
  if (bytes.find('\0') < 4096) return TextForm::kBinary;
  bool cr_lf = false;
  for (size_t i = 0; i < bytes.size();) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') cr_lf = true;
    size_t n = utf8_length(bytes, i);
    if (n == 0) return TextForm::kCp437;
    i += n;
  }
  return cr_lf ? TextForm::kUtf8CrLf : TextForm::kUtf8;
}

std::string dos_text_to_utf8(const std::string& bytes, TextForm form) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1A) break;  // DOS's end of text
    if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    // 0x00-0x7F stay ASCII and controls stay controls (a tab is a tab).
    if (b >= 0x80 && form == TextForm::kCp437) {
      dos_utf8_append(dos_cp437_to_unicode(b), &out);
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

bool dos_text_converted(const std::string& bytes, std::string* text) {
  TextForm form = text_form(bytes);
  if (form != TextForm::kCp437 && form != TextForm::kUtf8CrLf) return false;
  *text = dos_text_to_utf8(bytes, form);
  return true;
}
