// Reading a whole user-supplied file (or standard input) with a size cap, so that a command
// that reads a transcript never pulls an unbounded file into memory. Errors come back as text
// ready for the user: "cannot read FILE: reason".
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace ordovan::text {

// The largest transcript file the product reads: far above any real call (an hour of speech is
// well under 1 MiB of text), small enough to parse in a moment.
constexpr std::size_t kMaxTranscriptBytes = 16u * 1024u * 1024u;

struct FileRead {
  std::optional<std::string> bytes;  // the whole content, when it could be read
  std::string error;                 // "cannot read FILE: reason" otherwise
};

// Opens a user's file for reading, refusing a directory and anything that is not a plain file (a
// pipe, a device, a socket): opening a pipe no one writes would wait for ever. Never blocks. On
// success the stream (close it with std::fclose); else the reason, without the path.
struct OpenedFile {
  std::FILE* file = nullptr;
  std::string refusal;
};
OpenedFile openRegularFile(const std::string& path);

// Reads path ("-" for standard input) whole; refuses content longer than maxBytes, naming what
// the limit is for ("larger than 16 MiB, the limit for a transcript").
FileRead readFileCapped(const std::string& path, std::size_t maxBytes = kMaxTranscriptBytes,
                        const std::string& limitFor = "a transcript");

}  // namespace ordovan::text
