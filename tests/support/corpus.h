#pragma once

#include <gtest/gtest.h>

// The real archives of ../shared/arc-corpus and the independent reader the
// tests compare with. Without them a test skips, or fails when the build
// requires the corpus (MIVO_REQUIRE_CORPUS, as CI sets), so a CI run cannot
// pass by testing nothing.
#define MIVO_NEED_CORPUS(present, why)   \
  do {                                   \
    if (!(present)) {                    \
      if (MIVO_REQUIRE_CORPUS) {         \
        FAIL() << why;                   \
      } else {                           \
        GTEST_SKIP() << why;             \
      }                                  \
    }                                    \
  } while (0)
