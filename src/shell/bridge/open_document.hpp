// The interface's own documents (the quick-start guide) opened from the window. The window shows
// no PDF in place and opens no second window, so a link to one is answered the way the link rule
// answers a web address: the file is written to the user's cache folder and handed to the
// system's default handler. Browser mode needs none of this: the browser opens it in a tab.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/platform.hpp"

namespace ordovan::shell {

// The embedded file's path ("/quick-start.pdf") when `address` names an embedded PDF on the
// window's own origin; nothing for any other address.
std::optional<std::string> embeddedDocumentPath(std::string_view address);

// Writes the embedded file to `cacheDir`/ordovan/<its name> (replacing an older copy whole) and
// asks `platform` to open it.
PlatformStatus openEmbeddedDocument(const std::string& assetPath,
                                    const std::filesystem::path& cacheDir, Platform& platform);

}  // namespace ordovan::shell
