// What the open workspace is busy with, as the rail, the inspector and the settings screen show
// it. One marker at a time; the page reads it by name.
#pragma once

#include <string_view>

namespace ordovan::app {

enum class Busy { none, pull, complete, exportBundle };

// "pull", "complete", "export"; empty for none.
constexpr std::string_view busyName(Busy busy) {
  switch (busy) {
    case Busy::pull:
      return "pull";
    case Busy::complete:
      return "complete";
    case Busy::exportBundle:
      return "export";
    case Busy::none:
      break;
  }
  return "";
}

}  // namespace ordovan::app
