// A property a fuzz target holds the code to: a broken one stops the run as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>

#define ORDOVAN_FUZZ_CHECK(condition)                                              \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                \
    }                                                                              \
  } while (0)
