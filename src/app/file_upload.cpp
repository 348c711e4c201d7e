#include "app/file_upload.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/read_file.hpp"

namespace ordovan::app {

namespace {

constexpr const char* kLimitName = "a recording or document";

std::string cannotRead(const std::string& shown, const std::string& reason) {
  return "cannot read " + shown + ": " + reason;
}

}  // namespace

std::string tooLargeFileMessage(const std::string& shown) {
  return cannotRead(
      shown, std::string("larger than ") + kMaxUploadShown + ", the limit for " + kLimitName);
}

FileUpload openUserFile(const std::string& path, std::string name, std::string type) {
  FileUpload upload;
  upload.name = std::move(name);
  upload.type = std::move(type);
  const text::OpenedFile opened = text::openRegularFile(path);
  if (!opened.file) throw UploadError(cannotRead(path, opened.refusal));
  std::shared_ptr<std::FILE> handle(opened.file, [](std::FILE* p) { std::fclose(p); });
  struct stat st {};
  if (::fstat(::fileno(opened.file), &st) != 0)
    throw UploadError(cannotRead(path, std::strerror(errno)));
  if (static_cast<std::uint64_t>(st.st_size) > kMaxUploadBytes)
    throw UploadError(tooLargeFileMessage(path));
  upload.disk = DiskFile{std::move(handle), static_cast<std::int64_t>(st.st_size), path};
  return upload;
}

workspace::BlobPieces uploadPieces(const FileUpload& upload) {
  if (!upload.disk) {
    return [rest = std::string_view(upload.bytes)](char* into, std::size_t room) mutable {
      const std::size_t n = std::min(room, rest.size());
      std::copy_n(rest.data(), n, into);
      rest.remove_prefix(n);
      return n;
    };
  }
  const DiskFile& disk = *upload.disk;
  std::rewind(disk.handle.get());
  return [&disk, given = std::int64_t{0}](char* into, std::size_t room) mutable -> std::size_t {
    const std::size_t n = std::fread(into, 1, room, disk.handle.get());
    if (n == 0 && std::ferror(disk.handle.get()))
      throw UploadError(cannotRead(disk.shown, std::strerror(errno)));
    given += static_cast<std::int64_t>(n);
    // A file that grew or shrank since it was measured would not match the size its matter
    // records, and one that grew past the limit must not be stored at all.
    if (given > disk.size || (n == 0 && given != disk.size))
      throw UploadError(cannotRead(disk.shown, "the file changed while it was being read"));
    return n;
  };
}

}  // namespace ordovan::app
