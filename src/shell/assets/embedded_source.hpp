// The interface built into this executable as the asset source of browser mode and the window.
// A build without an interface falls back to the placeholder page.
#pragma once

#include "shell/serve.hpp"

namespace ordovan::shell {

AssetSource embeddedAssets();

}  // namespace ordovan::shell
