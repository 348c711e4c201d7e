#include "workspace/blob_chunks.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "workspace/sql.hpp"

namespace ordovan::workspace::chunks {

// A rowid table, not WITHOUT ROWID: its rows are large, and SQLite keeps large rows best in a
// table of its own with the (key, seq) index beside it.
const char* const kTable = R"SQL(
CREATE TABLE IF NOT EXISTS blob_chunks(
  key TEXT NOT NULL,
  seq INTEGER NOT NULL,
  bytes BLOB NOT NULL,
  PRIMARY KEY(key, seq));
)SQL";

namespace {

constexpr std::string_view kPutBlobRow = R"SQL(
INSERT INTO blobs(key, type, name, size, bytes, length) VALUES(?1, ?2, ?3, ?4, ?6, ?5)
ON CONFLICT(key) DO UPDATE SET type = excluded.type, name = excluded.name, size = excluded.size,
  bytes = excluded.bytes, length = excluded.length
)SQL";

constexpr auto kChunk = static_cast<std::int64_t>(kBlobChunkBytes);

// Fills `buffer` from `pieces` until it is full or they end; returns how much it holds.
std::size_t fill(const BlobPieces& pieces, std::vector<char>& buffer) {
  std::size_t held = 0;
  while (held < buffer.size()) {
    const std::size_t got = pieces(buffer.data() + held, buffer.size() - held);
    if (got == 0) break;
    held += std::min(got, buffer.size() - held);
  }
  return held;
}

}  // namespace

std::int64_t write(sql::Connection* db, std::string_view key, const BlobInfo& meta,
                   const BlobPieces& pieces) {
  {
    sql::Statement clear(db, "DELETE FROM blob_chunks WHERE key = ?1");
    clear.bind(1, key);
    clear.step();
  }
  std::vector<char> buffer(kBlobChunkBytes);
  std::int64_t length = 0;
  sql::Statement put(db, "INSERT INTO blob_chunks(key, seq, bytes) VALUES(?1, ?2, ?3)");
  for (std::int64_t seq = 0;; ++seq) {
    const std::size_t held = fill(pieces, buffer);
    if (held == 0) break;
    put.bind(1, key).bind(2, seq).bindBlob(3, std::string_view(buffer.data(), held));
    put.step();
    put.reset();
    length += static_cast<std::int64_t>(held);
    if (held < buffer.size()) break;
  }
  sql::Statement row(db, kPutBlobRow);
  row.bind(1, key).bind(2, std::string_view(meta.type)).bind(3, meta.name);
  if (meta.size) row.bind(4, *meta.size);
  row.bind(5, length).bindBlob(6, {});
  row.step();
  return length;
}

std::optional<BlobInfo> info(sql::Connection* db, std::string_view key) {
  sql::Statement st(db, "SELECT type, name, size, length FROM blobs WHERE key = ?1");
  st.bind(1, key);
  if (!st.step()) return std::nullopt;
  BlobInfo b;
  b.type = st.text(0);
  b.name = st.optionalText(1);
  if (!st.isNull(2)) b.size = st.integer(2);
  b.length = st.integer(3);
  return b;
}

bool read(sql::Connection* db, std::string_view key, std::int64_t from,
          std::optional<std::int64_t> count, const BlobSink& sink) {
  // The length and the pieces are read by one statement, so a blob replaced meanwhile by
  // another process is read either wholly before or wholly after.
  sql::Statement st(db, R"SQL(
SELECT b.length, c.seq, c.bytes FROM blobs AS b
LEFT JOIN blob_chunks AS c ON c.key = b.key AND c.seq BETWEEN ?2 AND ?3
WHERE b.key = ?1 ORDER BY c.seq
)SQL");
  from = std::max<std::int64_t>(from, 0);
  const std::int64_t wanted = count ? std::max<std::int64_t>(*count, 0) : INT64_MAX - from;
  const std::int64_t end = wanted > INT64_MAX - from ? INT64_MAX : from + wanted;  // one past
  st.bind(1, key).bind(2, from / kChunk).bind(3, end == from ? -1 : (end - 1) / kChunk);
  if (!st.step()) return false;
  do {
    if (st.isNull(1)) break;  // no piece in the range
    const std::int64_t at = st.integer(1) * kChunk;
    const std::string_view piece = st.blobView(2);
    const std::int64_t lo = std::max(from, at) - at;
    const std::int64_t hi =
        std::min<std::int64_t>(end - at, static_cast<std::int64_t>(piece.size()));
    if (hi > lo)
      sink(piece.substr(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo)));
  } while (st.step());
  return true;
}

void addPieces(sql::Connection* db) {
  sql::exec(db, kTable);
  // Run again over a workspace that has it (one whose version was set back by hand), the step
  // changes nothing.
  bool hasLength = false;
  {
    sql::Statement st(db, "SELECT 1 FROM pragma_table_info('blobs') WHERE name = 'length'");
    hasLength = st.step();
  }
  if (!hasLength) sql::exec(db, "ALTER TABLE blobs ADD COLUMN length INTEGER NOT NULL DEFAULT 0");
  splitStoredBlobs(db);
}

void splitStoredBlobs(sql::Connection* db) {
  std::vector<std::pair<std::int64_t, std::string>> rows;
  {
    // Only rows that still hold their bytes: the others are in pieces already.
    sql::Statement st(db, "SELECT rowid, key FROM blobs WHERE length(bytes) > 0 ORDER BY rowid");
    while (st.step()) rows.emplace_back(st.integer(0), st.text(1));
  }
  std::vector<char> buffer(kBlobChunkBytes);
  sql::Statement put(db, "INSERT INTO blob_chunks(key, seq, bytes) VALUES(?1, ?2, ?3)");
  for (const auto& [rowid, key] : rows) {
    sqlite3* lite = db->sqliteHandle();
    sqlite3_blob* handle = nullptr;
    if (sqlite3_blob_open(lite, "main", "blobs", "bytes", rowid, 0, &handle) != SQLITE_OK) {
      sqlite3_blob_close(handle);
      throw StoreError(std::string("Cannot read a stored file: ") + sqlite3_errmsg(lite));
    }
    const std::int64_t length = sqlite3_blob_bytes(handle);
    for (std::int64_t at = 0, seq = 0; at < length; at += kChunk, ++seq) {
      const int n = static_cast<int>(std::min(kChunk, length - at));
      if (sqlite3_blob_read(handle, buffer.data(), n, static_cast<int>(at)) != SQLITE_OK) {
        sqlite3_blob_close(handle);
        throw StoreError(std::string("Cannot read a stored file: ") + sqlite3_errmsg(lite));
      }
      put.bind(1, std::string_view(key))
          .bind(2, seq)
          .bindBlob(3, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      put.step();
      put.reset();
    }
    sqlite3_blob_close(handle);
    sql::Statement done(db, "UPDATE blobs SET bytes = zeroblob(0), length = ?2 WHERE rowid = ?1");
    done.bind(1, rowid).bind(2, length);
    done.step();
  }
}

}  // namespace ordovan::workspace::chunks
