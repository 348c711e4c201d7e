#include <cstdlib>

#include "text/wide_text.hpp"
#include "workspace/data_dir.hpp"

namespace ordovan::workspace {
namespace {

std::optional<std::string> readEnv(const wchar_t* name) {
  const wchar_t* v = _wgetenv(name);
  if (v == nullptr) return std::nullopt;
  return text::utf8FromWide(v);
}

}  // namespace

// Windows' own places stand where XDG's do on Linux: the workspaces under %LOCALAPPDATA% (this
// computer's, never roamed to another), the sealing key and settings under %APPDATA%.
Environment currentEnvironment() {
  return Environment{readEnv(L"ORDOVAN_DATA_DIR"), readEnv(L"LOCALAPPDATA"), readEnv(L"APPDATA"),
                     readEnv(L"USERPROFILE"), readEnv(L"ORDOVAN_STORE")};
}

}  // namespace ordovan::workspace
