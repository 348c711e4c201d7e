#include "app/line_address.hpp"

#include "app/settings_view.hpp"
#include "text/utf8.hpp"
#include "workspace/inbox_request.hpp"

namespace ordovan::app {

LineAddress lineAddressOf(const workspace::WorkspaceStore& store) {
  LineAddress out;
  if (auto stored = store.getMeta(kLineAddressKey); stored && stored->is_string())
    out.saved = stored->get<std::string>();
  out.builtIn = workspace::builtInServiceUrl();
  const auto environment = workspace::environmentServiceUrl();
  out.fromEnvironment = environment.has_value();
  out.url = environment ? *environment : !out.saved.empty() ? out.saved : out.builtIn;
  return out;
}

namespace service {

LineAddress lineAddress(const StoreAccess& access) {
  return inStore(access, [](workspace::WorkspaceStore& store) { return lineAddressOf(store); });
}

std::string checkedLineAddress(workspace::Workspace ws, std::string_view url) {
  if (ws == workspace::Workspace::sample)
    throw OperationError(OperationError::Kind::invalid, kSampleLineNote);
  const std::string wanted =
      workspace::withoutTrailingSlashes(std::string(text::trim(text::repairUtf8(url))));
  if (!wanted.empty()) {
    if (auto problem = workspace::serviceUrlProblem(wanted))
      throw OperationError(OperationError::Kind::invalid, *problem);
    // The paths of the requests are appended to it: a query or a fragment would swallow them.
    if (wanted.find_first_of("?#") != std::string::npos)
      throw OperationError(OperationError::Kind::invalid,
                           "The service address is the intake line's base address, without ? or "
                           "#: " +
                               wanted);
  }
  return wanted;
}

std::string lineUrlOnceSaved(const LineAddress& current, const std::string& saved) {
  if (current.fromEnvironment) return current.url;
  return saved.empty() ? current.builtIn : saved;
}

LineAddress saveLineAddress(const StoreAccess& access, workspace::Workspace ws,
                            std::string_view url) {
  const std::string wanted = checkedLineAddress(ws, url);
  return inStore(access, [&](workspace::WorkspaceStore& store) {
    store.setMeta(kLineAddressKey, Json(wanted));
    return lineAddressOf(store);
  });
}

}  // namespace service
}  // namespace ordovan::app
