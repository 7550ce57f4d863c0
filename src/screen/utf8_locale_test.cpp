/*
 * Runs a table of variable combinations through locale_is_utf8, covering both the order in which
 * the variables decide and the codeset spellings that count.
 */
#include <gtest/gtest.h>

#include "screen/terminal.h"

namespace {

TEST(LocaleIsUtf8, TheVariableThatNamesTheCharacterSetDecides) {
  // The first three fields are passed in this order, with nullptr for an unset variable.
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "en_GB.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "POSIX", false},
      {nullptr, nullptr, "en_US.ISO-8859-1", false},
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "fr_FR.UTF-16", false},
      {"C", nullptr, "en_US.UTF-8", false},          // LC_ALL before the rest
      {nullptr, "C", "en_US.UTF-8", false},          // then LC_CTYPE
      {"", "", "en_US.UTF-8", true},                 // empty ones are not set
      {nullptr, "en_US.UTF-8", "C", true},
  };
  for (const Case& c : cases) {
    // A null pointer is printed as "-", because streaming a null char pointer is undefined
    // behaviour.
    EXPECT_EQ(locale_is_utf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

}  // namespace
