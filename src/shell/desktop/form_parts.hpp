// The window's reading of a multipart/form-data body (an upload from the page): libsoup takes the
// body apart, and the "json" and "file" parts become the request's arguments and file, as browser
// mode's server does with its own. A body that is not a readable form yields neither part.
#pragma once

#include <string>

#include "shell/desktop/scheme.hpp"

namespace ordovan::shell {

// `contentType` is the request's Content-Type header (its boundary parameter included).
void readFormParts(const std::string& contentType, const std::string& body, SchemeRequest& r);

}  // namespace ordovan::shell
