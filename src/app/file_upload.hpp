// A file the user gives to be kept with a matter (a recording, a document): its bytes as they
// came in a request, or a file on disk that is measured when it is named and read only while it
// is stored, a piece at a time. Either way the size limit is checked before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "workspace/store.hpp"

namespace ordovan::app {

// The largest recording or document kept with a matter, in bytes and as every message about it
// writes it.
inline constexpr std::size_t kMaxUploadBytes = std::size_t{512} * 1024 * 1024;
inline constexpr const char* kMaxUploadShown = "512 MiB";

// A file still on disk, opened and measured when it was named.
struct DiskFile {
  std::shared_ptr<std::FILE> handle;
  std::int64_t size = 0;
  std::string shown;  // the path as the user wrote it, for messages
};

// The file as the user picked it: name, reported MIME type (may be empty), and its bytes, held
// in `bytes` or, when `disk` is set, read from there as it is stored.
struct FileUpload {
  std::string name;
  std::string type;
  std::string bytes;
  std::optional<DiskFile> disk = std::nullopt;

  std::int64_t size() const { return disk ? disk->size : static_cast<std::int64_t>(bytes.size()); }
};

// A file that cannot be kept: too large, unreadable, or changed while it was read. The text is
// ready for the user.
struct UploadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "cannot read <path>: larger than 512 MiB, the limit for a recording or document"
std::string tooLargeFileMessage(const std::string& shown);

// Opens `path` and measures it, reading none of it: refuses (UploadError) a file over
// kMaxUploadBytes, a directory, or one that cannot be opened. Something whose size cannot be
// known beforehand (a pipe) is read into memory, counted as it comes and refused at the limit.
FileUpload openUserFile(const std::string& path, std::string name, std::string type);

// The upload's bytes for WorkspaceStore::putBlob, a piece at a time. A file on disk that gives
// more or fewer bytes than it measured (it changed meanwhile) throws UploadError, so the blob is
// not stored.
workspace::BlobPieces uploadPieces(const FileUpload& upload);

}  // namespace ordovan::app
