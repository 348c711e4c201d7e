// Blobs in pieces: a blob's row in `blobs` carries its type, name, size and length, and its
// bytes lie in `blob_chunks`, one row per kBlobChunkBytes piece in order. A recording is written
// from its source and read back for a byte range a piece at a time, so neither holds it whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "workspace/store.hpp"

namespace ordovan::workspace::sql {
class Connection;
}

namespace ordovan::workspace::chunks {

// The pieces' table.
extern const char* const kTable;

// Schema step 6: the pieces' table, the length column of `blobs`, and splitStoredBlobs.
void addPieces(sql::Connection* db);

// Replaces the blob under `key` with the bytes `pieces` gives. Call inside a write transaction.
std::int64_t write(sql::Connection* db, std::string_view key, const BlobInfo& info,
                   const BlobPieces& pieces);

std::optional<BlobInfo> info(sql::Connection* db, std::string_view key);

// See WorkspaceStore::readBlob.
bool read(sql::Connection* db, std::string_view key, std::int64_t from,
          std::optional<std::int64_t> count, const BlobSink& sink);

// Moves the bytes of every blob stored in one row (before step 6) into pieces, one blob and
// one piece at a time, read through SQLite's incremental blob reader.
void splitStoredBlobs(sql::Connection* db);

}  // namespace ordovan::workspace::chunks
