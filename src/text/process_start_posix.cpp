#include <sys/stat.h>

#include "text/process_start.hpp"

namespace ordovan::text {

std::vector<std::string> startProcess(int argc, char** argv) {
  // The workspace databases and their journals, the sealing key, saved bundles and PDFs: all of
  // it private; the places that create files also ask for private modes themselves.
  ::umask(077);
  // POSIX arguments are the bytes the user typed, UTF-8 in any locale the product supports.
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace ordovan::text
