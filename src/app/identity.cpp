#include "app/identity.hpp"

#include <cstdlib>

namespace ordovan::app {

std::string appUrl() {
  const char* env = std::getenv("ORDOVAN_APP_URL");
  if (env != nullptr && *env != '\0') return env;
  return ORDOVAN_APP_URL;
}

}  // namespace ordovan::app
