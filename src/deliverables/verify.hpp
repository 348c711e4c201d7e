// Checking a bundle that came back: every entry against manifest.json (size and SHA-256),
// nothing listed missing, nothing unlisted present. Any archive, however damaged or hostile,
// gets a verdict, never a crash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "deliverables/zip.hpp"

namespace ordovan::deliverables {

enum class FileVerdict {
  ok,       // present, size and digest as listed
  changed,  // present, but its size or digest differs from the manifest
  corrupt,  // present, but it cannot be read back (bad deflate data, CRC mismatch)
  missing,  // listed in the manifest, not in the archive
  extra,    // in the archive, not listed in the manifest
};
const char* verdictWord(FileVerdict v);

struct FileCheck {
  std::string path;
  FileVerdict verdict = FileVerdict::ok;
  std::string detail;  // why, for anything but ok
};

struct BundleCheck {
  std::vector<FileCheck> files;  // manifest order, then extras in archive order
  std::string problem;           // set when the archive or its manifest cannot be read at all
  bool intact() const;
};

// The bundle in memory, or read a piece at a time from where it is (zipFile): the check holds
// the manifest's list and one piece of an entry at a time, never the whole archive.
BundleCheck verifyBundle(std::string_view archive);
BundleCheck verifyBundle(const ZipSource& archive);

}  // namespace ordovan::deliverables
