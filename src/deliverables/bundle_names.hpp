// The names under which bundle content is stored and bundles are saved: document file names
// inside the ZIP, the matter's folder, and the two bundle file names. Every name produced here is
// a single path segment that cannot climb out of the folder it is placed in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/records.hpp"
#include "text/regex.hpp"

namespace ordovan::deliverables {

// Backslash, slash, colon, asterisk, question mark, double quote, < > and | become "_";
// a name left empty, "." or ".." becomes "_".
std::string cleanFileName(std::string_view name);

// The part of a title before its first " — ", or the whole title.
std::string titleHead(std::string_view title);

// The matter's `no` as one safe folder name (used for the saved subfolder and inside the
// all-matters bundle).
std::string matterFolderName(const Matter& matter);

// "<no> <title head> — matter bundle.zip"
std::string matterBundleFileName(const Matter& matter);

// The firm's name with everything but ASCII letters, digits, "_", blank, "&", ",", "." and "-"
// removed, then " — all matters.zip".
std::string allMattersBundleFileName(const Firm& firm);

const std::vector<text::PatternSource>& bundleNamePatterns();

}  // namespace ordovan::deliverables
