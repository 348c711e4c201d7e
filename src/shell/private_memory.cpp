#include "shell/private_memory.hpp"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace ordovan::shell {

bool keepMemoryPrivate() {
#if defined(__linux__)
  return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
#else
  return true;
#endif
}

}  // namespace ordovan::shell
