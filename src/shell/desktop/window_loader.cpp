// Finds and loads the window module at the moment a window is wanted, and answers its calls back
// into the application. The module is looked for beside the executable (a build tree) and then in
// the installed tree's private library folder, both found from /proc/self/exe so that neither the
// working folder nor the environment decides which code runs in the window. ORDOVAN_MODULE_DIR is
// the installed folder relative to the prefix (lib/<multiarch>/ordovan).
#include <dlfcn.h>
#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "shell/assets/assets.hpp"
#include "shell/bridge/open_document.hpp"
#include "shell/bridge/recording_platform.hpp"
#include "shell/desktop/desktop.hpp"
#include "shell/desktop/window_module.hpp"
#include "shell/platform.hpp"

namespace ordovan::shell {

namespace {

namespace fs = std::filesystem;

const WindowModule* gModule = nullptr;

std::vector<fs::path> moduleCandidates() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path dir = exe.parent_path();
  return {dir / kWindowModuleFile, dir.parent_path() / ORDOVAN_MODULE_DIR / kWindowModuleFile};
}

// The module's entry table, or null with the reason.
const WindowModule* loadModule(std::string& reason) {
  const std::vector<fs::path> candidates = moduleCandidates();
  for (const fs::path& path : candidates) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) continue;
    // Kept loaded for the life of the process: GTK cannot be unloaded once initialised.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* error = ::dlerror();
      reason = "the window module " + path.string() + " could not be loaded (" +
               (error ? error : "unknown error") + ")";
      return nullptr;
    }
    auto entry = reinterpret_cast<WindowModuleEntry>(::dlsym(handle, kWindowModuleEntry));
    const WindowModule* module = entry ? entry() : nullptr;
    if (!module || module->abi != kWindowModuleAbi) {
      reason = "the window module " + path.string() + " belongs to another build of Ordovan";
      return nullptr;
    }
    return module;
  }
  reason = "the window module " + std::string(kWindowModuleFile) + " is not installed";
  if (!candidates.empty())
    reason += " (looked in " + candidates.front().parent_path().string() + " and " +
              candidates.back().parent_path().string() + ")";
  return nullptr;
}

// The user's cache folder, as GLib names it ($XDG_CACHE_HOME, else ~/.cache).
std::filesystem::path cacheDir() {
  return g_get_user_cache_dir();
}

class ApplicationHost final : public WindowHost {
 public:
  ApplicationHost(app::Api& api, Platform& platform) : api_(api), platform_(platform) {}

  SchemeResponse answer(SchemeRequest request) override {
    return answerSchemeRequest(std::move(request), api_, platform_);
  }
  bool carriesBody(const std::string& path) override { return schemeCarriesBody(path); }
  bool isExternalAddress(const std::string& address) override {
    return shell::isExternalAddress(address);
  }
  bool opensExternally(const std::string& address, const LinkClick& click) override {
    return shell::opensExternally(address, click);
  }
  void openAddress(const std::string& address) override { platform_.openAddress(address); }
  bool openDocument(const std::string& address) override {
    const auto document = embeddedDocumentPath(address);
    if (!document) return false;
    openEmbeddedDocument(*document, cacheDir(), platform_);
    return true;
  }
  std::string asset(const std::string& path) override {
    const EmbeddedAsset* file = findEmbeddedAsset(path);
    if (!file) return {};
    return decompressAsset(*file).value_or("");
  }

 private:
  app::Api& api_;
  Platform& platform_;
};

}  // namespace

bool openDisplay(std::string& reason) {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if (!((x && *x) || (w && *w))) {
    reason = "no display is available";
    return false;
  }
  if (!gModule) gModule = loadModule(reason);
  if (!gModule) return false;
  if (!gModule->openDisplay()) {
    reason = "the display could not be opened";
    return false;
  }
  return true;
}

Platform& windowPlatform(bool automation) {
  if (!automation) return systemPlatform();
  // Under automation nothing is launched on the machine; the requests are recorded instead. One
  // recorder for the process, so the window's own requests and the exports' reveals share its log
  // and its lock.
  static RecordingPlatform recorder(systemPlatform(), automationLog(cacheDir()));
  return recorder;
}

int runDesktop(const DesktopOptions& options, app::Api& api, std::ostream& err) {
  if (!gModule) {
    err << "ordovan: the window module is not loaded\n";
    return 1;
  }
  ApplicationHost host(api, windowPlatform(options.automation));
  return gModule->run(options, host);
}

}  // namespace ordovan::shell
