#include "workspace/store_copy.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "text/hex.hpp"
#include "workspace/blob_chunks.hpp"
#include "workspace/matter_rows.hpp"
#include "workspace/postgres_address.hpp"
#include "workspace/search_index.hpp"
#include "workspace/sql.hpp"

namespace ordovan::workspace {
namespace {

class Digest {
 public:
  Digest() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1)
      throw StoreError("Cannot compute a digest");
  }
  // Each field with its length first, so that no two different row sets read alike.
  void add(std::string_view field) {
    // Fields "ab", "c" enter as "2:ab1:c" and "a", "bc" as "1:a2:bc", where bare concatenation
    // would give "abc" for both.
    const std::string length = std::to_string(field.size()) + ":";
    EVP_DigestUpdate(ctx_.get(), length.data(), length.size());
    EVP_DigestUpdate(ctx_.get(), field.data(), field.size());
  }
  // Finalizes the context, so it is called once, after the last add.
  std::string hex() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_.get(), out, &n);
    return text::hexEncode(std::string_view(reinterpret_cast<const char*>(out), n));
  }

 private:
  struct Free {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> ctx_;
};

constexpr std::int64_t kProgressEvery = 500;  // matters
// Matters sent to a server in one batch: a few hundred keep each statement under a few MB.
constexpr std::size_t kBatchOnServer = 200;

// Every matter's JSON in the order the matters were added (rowid order, a page at a time): a
// copy written in that order keeps the search's tie order, which puts the matter added last first.
void forEachMatterAsAdded(sql::Connection* db,
                          const std::function<void(const std::string&)>& each) {
  constexpr std::int64_t kBatch = 500;
  std::vector<std::pair<std::int64_t, std::string>> batch;
  std::int64_t after = std::numeric_limits<std::int64_t>::min();
  do {
    batch.clear();
    {
      sql::Statement st(db,
                        "SELECT rowid, json FROM matters WHERE rowid > ?2 ORDER BY rowid LIMIT ?1");
      st.bind(1, kBatch).bind(2, after);
      while (st.step()) batch.emplace_back(st.integer(0), st.text(1));
    }
    for (const auto& row : batch) each(row.second);
    if (!batch.empty()) after = batch.back().first;
  } while (batch.size() == static_cast<std::size_t>(kBatch));
}

}  // namespace

WorkspaceStore openEmptyFirmStore(std::string_view address, const Locations& where) {
  std::shared_ptr<SecretVault> vault = makePlatformVault(where.configDir);
  std::unique_ptr<sql::Connection> db = connectFirmStore(address, where.configDir, *vault);
  const auto tableCount = [&](const char* only) {
    sql::Statement st(db.get(), std::string("SELECT count(*) FROM information_schema.tables WHERE "
                                            "table_schema = current_schema()") +
                                    only);
    return st.step() ? st.integer(0) : 0;
  };
  if (tableCount("") == 0) return WorkspaceStore(std::move(db), Workspace::firm, std::move(vault));
  const std::string notEmpty = "The database " + db->describe() +
                               " is not empty: a workspace is copied only into an empty database.";
  // A copy stopped before it committed (killed, or refused by its check) leaves a store's tables
  // with nothing in them: the next try takes them as they are, instead of refusing for ever.
  if (tableCount(" AND table_name = 'ordovan_store'") == 1) {
    try {
      WorkspaceStore store(std::move(db), Workspace::firm, std::move(vault));
      const CopyReport held = describeContents(store);
      if (held.matters == 0 && held.blobs == 0 && held.meta == 0) return store;
    } catch (const StoreError&) {
      // another application's table of that name, or a store of a newer version
    }
  }
  throw StoreError(notEmpty);
}

CopyReport describeContents(const WorkspaceStore& store) {
  sql::Connection* db = store.db_.get();
  // Inside a caller's transaction the reads join it, which lets copyWorkspace see rows it has not
  // committed. Otherwise a read transaction is opened here, so that the separate queries describe
  // one state of the store.
  const bool own = !db->inTransaction();
  if (own) db->beginRead();
  CopyReport r;
  Digest digest;
  try {
    rows::forEachMatterJson(db, [&](const std::string& id, const std::string& json) {
      ++r.matters;
      digest.add(id);
      digest.add(json);
    });
    std::vector<std::string> keys;
    {
      sql::Statement st(db, "SELECT key FROM blobs ORDER BY key");
      while (st.step()) keys.push_back(st.text(0));
    }
    for (const std::string& key : keys) {
      ++r.blobs;
      const auto info = chunks::info(db, key);
      digest.add(key);
      digest.add(info->type);
      // A missing name must not read like an empty one: it enters as a single 0x01 byte, an empty
      // name as zero bytes.
      digest.add(info->name.value_or("\x01"));
      digest.add(info->size ? std::to_string(*info->size) : "-");
      digest.add(std::to_string(info->length));
      // Each piece is added with its own length, so the digest also depends on where the pieces
      // are cut: two stores agree only when both hand out a blob in the same pieces.
      chunks::read(db, key, 0, std::nullopt, [&](std::string_view piece) { digest.add(piece); });
    }
    {
      sql::Statement st(db, "SELECT key, json FROM meta ORDER BY key");
      while (st.step()) {
        ++r.meta;
        digest.add(st.blobView(0));
        digest.add(st.blobView(1));
      }
    }
  } catch (...) {
    if (own) db->rollback();
    throw;
  }
  // Nothing was written, so a rollback is enough to end the read transaction.
  if (own) db->rollback();
  r.digest = digest.hex();
  return r;
}

CopyReport copyWorkspace(const WorkspaceStore& from, WorkspaceStore& to,
                         const std::function<void(std::int64_t, std::int64_t)>& progress,
                         const std::function<void(WorkspaceStore&)>& beforeCheck) {
  sql::Connection* src = from.db_.get();
  sql::Connection* dst = to.db_.get();
  const CopyReport before = describeContents(from);
  to.transact([&] {
    const auto copyMatters = [&] {
      std::int64_t done = 0;
      // A server is sent the matters a batch at a time; a file takes them one by one.
      std::vector<Matter> batch;
      const auto flush = [&] {
        rows::writeFreshMatters(dst, batch);
        batch.clear();
      };
      forEachMatterAsAdded(src, [&](const std::string& json) {
        if (dst->roundTrips()) {
          batch.push_back(rows::readMatter(json));
          if (batch.size() == kBatchOnServer) flush();
        } else {
          rows::writeMatter(dst, rows::readMatter(json), true);
        }
        if (progress && (++done % kProgressEvery == 0 || done == before.matters))
          progress(done, before.matters);
      });
      flush();
    };
    search::bulkLoad(dst, copyMatters);
    std::vector<std::string> keys;
    {
      sql::Statement st(src, "SELECT key FROM blobs ORDER BY key");
      while (st.step()) keys.push_back(st.text(0));
    }
    for (const std::string& key : keys) {
      const auto info = chunks::info(src, key);
      if (!info) continue;
      // Read and written a piece at a time: a recording is never held whole.
      std::int64_t at = 0;
      std::string piece;
      std::size_t used = 0;
      chunks::write(dst, key, *info, [&](char* into, std::size_t room) -> std::size_t {
        if (used == piece.size()) {
          piece.clear();
          used = 0;
          chunks::read(src, key, at, static_cast<std::int64_t>(kBlobChunkBytes),
                       [&](std::string_view part) { piece.append(part); });
          at += static_cast<std::int64_t>(piece.size());
          if (piece.empty()) return 0;
        }
        const std::size_t n = std::min(room, piece.size() - used);
        std::copy_n(piece.data() + used, n, into);
        used += n;
        return n;
      });
    }
    sql::Statement st(src, "SELECT key, json FROM meta ORDER BY key");
    sql::Statement put(dst, "INSERT INTO meta(key, json) VALUES(?1, ?2)");
    while (st.step()) {
      put.bind(1, st.blobView(0)).bind(2, st.blobView(1));
      put.step();
      put.reset();
    }
    if (beforeCheck) beforeCheck(to);
    // Checked before the copy is committed, so a copy that does not match leaves nothing.
    const CopyReport copied = describeContents(to);
    if (copied.matters != before.matters || copied.blobs != before.blobs ||
        copied.meta != before.meta || copied.digest != before.digest)
      throw StoreError("The copy does not match the workspace (" + std::to_string(copied.matters) +
                       " of " + std::to_string(before.matters) + " matters); nothing was kept in " +
                       to.location() + ".");
  });
  return before;
}

}  // namespace ordovan::workspace
