#include "cli/command_environment.hpp"

#include <optional>

#include "app/person.hpp"
#include "cli/workspace_access.hpp"
#include "records/instant.hpp"

namespace ordovan::cli {

namespace {

std::optional<std::int64_t> nowOption(const GlobalOptions& global) {
  const auto& now = global.now;
  if (!now) return std::nullopt;
  const auto ms = parseInstantMs(*now);
  if (!ms)
    throw UsageError("--now takes an instant such as 2026-03-03T14:00:00Z, not '" + *now + "'");
  return ms;
}

}  // namespace

app::Environment commandEnvironment(const GlobalOptions& global) {
  app::Environment env = app::systemEnvironment();
  env.person = app::commandPerson(global.as, locationsFor(global));
  const std::optional<std::int64_t> fixed = nowOption(global);
  const std::int64_t at = fixed ? *fixed : env.nowMs();
  return app::fixedAt(at, std::move(env));
}

app::Environment interfaceEnvironment(const GlobalOptions& global) {
  app::Environment env = app::systemEnvironment();
  env.person = app::commandPerson(global.as, locationsFor(global));
  if (const std::optional<std::int64_t> fixed = nowOption(global))
    return app::fixedAt(*fixed, std::move(env));
  return env;
}

}  // namespace ordovan::cli
