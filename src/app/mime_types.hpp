// MIME types of files read from disk by name, for recordings and attachments given on the
// command line (the interface passes the type the browser reports instead).
#pragma once

#include <string>
#include <string_view>

namespace ordovan::app {

// The type for the file name's extension (letter case ignored), or an empty text when unknown.
std::string mimeTypeForFileName(std::string_view fileName);

}  // namespace ordovan::app
