// The window's stream over a stored blob: every byte arrives in order, the store is asked a piece
// at a time (never for the whole blob), and a store that fails or runs short ends the stream
// with an error or an end instead of looping or crashing.
#include "shell/desktop/blob_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace ordovan::shell {
namespace {

struct Asked {
  std::int64_t from;
  std::int64_t count;
};

// A blob of `bytes` that records what it was asked for; `stored` may be shorter than announced.
app::BodyStream bodyOver(const std::string& stored, std::int64_t announced,
                         std::vector<Asked>& asked) {
  app::BodyStream body;
  body.length = announced;
  body.read = [&stored, &asked](std::int64_t from, std::int64_t count,
                                const std::function<void(std::string_view)>& sink) {
    asked.push_back({from, count});
    const auto at = static_cast<std::size_t>(
        std::min<std::int64_t>(from, static_cast<std::int64_t>(stored.size())));
    const std::string_view piece =
        std::string_view(stored).substr(at, static_cast<std::size_t>(count));
    // Handed on in two parts, as the store hands on its chunks.
    sink(piece.substr(0, piece.size() / 2));
    sink(piece.substr(piece.size() / 2));
  };
  return body;
}

// Reads the stream to its end in reads of `buffer` bytes; nothing on an error (kept in `error`).
std::optional<std::string> readAll(GInputStream* stream, std::size_t buffer, GError** error) {
  std::string out;
  std::string chunk(buffer, '\0');
  for (int reads = 0; reads < 1000000; ++reads) {
    const gssize n = g_input_stream_read(stream, chunk.data(), chunk.size(), nullptr, error);
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    out.append(chunk.data(), static_cast<std::size_t>(n));
  }
  ADD_FAILURE() << "the stream never ended";
  return std::nullopt;
}

TEST(BlobStream, DeliversEveryByteAskingTheStoreAPieceAtATime) {
  std::string stored(3 * kBlobStreamPiece + 12345, '\0');
  for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<char>((i * 7919) % 251);
  // Read sizes below, at and above the store's piece.
  for (const std::size_t buffer :
       {std::size_t{4096}, static_cast<std::size_t>(kBlobStreamPiece), std::size_t{1} << 20}) {
    SCOPED_TRACE(buffer);
    std::vector<Asked> asked;
    GInputStream* stream =
        blobInputStream(bodyOver(stored, static_cast<std::int64_t>(stored.size()), asked));
    GError* error = nullptr;
    const auto got = readAll(stream, buffer, &error);
    g_object_unref(stream);
    ASSERT_TRUE(got.has_value()) << (error ? error->message : "");
    EXPECT_TRUE(*got == stored) << "the bytes differ";
    std::int64_t next = 0;
    for (const Asked& a : asked) {
      EXPECT_EQ(a.from, next) << "pieces are asked for in order, none twice";
      EXPECT_LE(a.count, kBlobStreamPiece);
      next += a.count;
    }
    EXPECT_EQ(next, static_cast<std::int64_t>(stored.size()));
  }
}

TEST(BlobStream, AFailingOrShortStoreEndsTheStream) {
  const std::string stored(kBlobStreamPiece + 10, 'x');
  {
    // Removed while it was being sent: the blob holds less than it announced.
    std::vector<Asked> asked;
    GInputStream* stream =
        blobInputStream(bodyOver(stored, static_cast<std::int64_t>(stored.size()) * 4, asked));
    GError* error = nullptr;
    const auto got = readAll(stream, 65536, &error);
    g_object_unref(stream);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->size(), stored.size());
  }
  {
    app::BodyStream failing;
    failing.length = 100;
    failing.read = [](std::int64_t, std::int64_t, const std::function<void(std::string_view)>&) {
      throw std::runtime_error("database is locked");
    };
    GInputStream* stream = blobInputStream(std::move(failing));
    GError* error = nullptr;
    EXPECT_FALSE(readAll(stream, 64, &error).has_value());
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(g_error_matches(error, G_IO_ERROR, G_IO_ERROR_FAILED));
    EXPECT_NE(std::string(error->message).find("database is locked"), std::string::npos);
    g_error_free(error);
    g_object_unref(stream);
  }
}

}  // namespace
}  // namespace ordovan::shell
