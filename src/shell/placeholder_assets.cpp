/*
 * Builds the AssetSource that answers "/" and "/index.html" with one fixed HTML page and any other
 * path with nullopt, which serve() turns into a 404. The lambda captures nothing, so the returned
 * source depends on no other object's lifetime.
 */
#include "shell/serve.hpp"

namespace ordovan::shell {

namespace {

constexpr const char* kPlaceholderPage = R"HTML(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Ordovan</title>
<meta name="description" content="Ordovan — Legal intake &amp; matter records. Powered by Tarrow.">
<meta name="theme-color" content="#FFFFFF">
</head>
<body>
<div id="root">
<h1>Ordovan</h1>
<p>The service is running. This build carries no interface yet; the command API answers under /api/.</p>
</div>
</body>
</html>
)HTML";

}  // namespace

AssetSource placeholderAssets() {
  return [](std::string_view path) -> std::optional<Asset> {
    if (path == "/" || path == "/index.html")
      return Asset{"text/html; charset=utf-8", kPlaceholderPage};
    return std::nullopt;
  };
}

}  // namespace ordovan::shell
