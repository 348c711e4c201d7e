// MIME types of files read from disk by name, for recordings and attachments given on the
// command line (the interface passes the type the browser reports instead).
#pragma once

#include <string>
#include <string_view>

namespace ordovan::app {

// The type for the file name's extension (letter case ignored), or an empty text when unknown.
std::string mimeTypeForFileName(std::string_view fileName);

// The type as compared: what comes before any parameters, without surrounding blanks, in lower
// case ("Image/SVG+XML ; x=y" gives "image/svg+xml"). A stored type is whatever the uploader
// said, so every decision about it goes through this form.
std::string mimeEssence(std::string_view contentType);

// Whether a stored file of this type may be opened in the page itself: plain images (not SVG,
// which carries script), audio and PDF. Everything else is handed over as a download, so that a
// stored document can never act with the interface's rights.
bool shownInline(std::string_view contentType);

}  // namespace ordovan::app
