// The store's connection to a PostgreSQL database through libpq. Parameters and results travel
// in binary form, so texts and bytes arrive as they are (no escaping, no text round trip of
// numbers); statements are written with SQLite's numbered parameters and renumbered here.
#include <libpq-fe.h>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "workspace/postgres_address.hpp"
#include "workspace/schema_backend.hpp"
#include "workspace/search_backend.hpp"
#include "workspace/sql.hpp"

namespace ordovan::workspace::sql {
namespace {

// Type ids of the built-in types the store uses (pg_type.h's values, fixed for all servers).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25,
              kFloat4 = 700, kFloat8 = 701;

// Every write transaction takes this transaction-scoped lock first, so writers follow one
// another as they do on SQLite (BEGIN IMMEDIATE), and whatever a writer read is still true when
// it commits. Readers never take it.
constexpr std::int64_t kWriteLock = 0x4F524456;  // "ORDV"

std::string messageOf(PGconn* conn) {
  std::string m = conn != nullptr ? PQerrorMessage(conn) : "out of memory";
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m;
}

std::string messageOf(const PGresult* res, PGconn* conn) {
  if (res == nullptr) return messageOf(conn);
  std::string m = PQresultErrorMessage(res);
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m.empty() ? messageOf(conn) : m;
}

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// "?12" becomes "$12"; a bare "?" takes the next number. Quoted texts and identifiers are kept.
std::string renumber(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 8);
  int next = 0;
  char quote = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      out += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == '?') {
      out += '$';
      if (i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') continue;
      out += std::to_string(++next);
    } else {
      out += c;
    }
  }
  return out;
}

// PostgreSQL's text cannot hold U+0000, which a caller's words may (a record is JSON text, where
// it is an escape and comes back unchanged). Where it would reach a text column of its own (a
// search row, a party's name, passed one by one or as the elements of a JSON array), it becomes
// U+FFFD; the record it was derived from keeps it.
std::string withoutNul(std::string text, bool json) {
  if (text.find('\0') != std::string::npos) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
      if (c == '\0')
        out += "\xEF\xBF\xBD";
      else
        out += c;
    }
    text = std::move(out);
  }
  if (!json) return text;
  for (std::size_t i = text.find('\\'); i != std::string::npos && i + 1 < text.size();
       i = text.find('\\', i)) {
    if (text.compare(i + 1, 5, "u0000") == 0)
      for (std::size_t k = 0; k < 4; ++k) text[i + 2 + k] = "fffd"[k];
    i += 2;  // past the escape, so an escaped backslash is never read as the start of one
  }
  return text;
}

// A number in network order, as the binary format sends it.
template <typename T>
T bigEndian(const char* p) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return static_cast<T>(v);
}

// Whether a statement only reads, so that running it again after a lost connection changes
// nothing whether or not the server saw it the first time; a BEGIN too, which writes nothing.
bool safeToRunAgain(std::string_view sql) {
  while (!sql.empty() && std::isspace(static_cast<unsigned char>(sql.front())) != 0)
    sql.remove_prefix(1);
  const auto startsWith = [&](std::string_view word) {
    if (sql.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(sql[i])) != word[i]) return false;
    return sql.size() == word.size() ||
           std::isalnum(static_cast<unsigned char>(sql[word.size()])) == 0;
  };
  return startsWith("SELECT") || startsWith("BEGIN");
}

// What a connection resolved (its address with libpq's environment and service file applied).
std::string optionOf(PGconn* conn, std::string_view keyword) {
  std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> options(PQconninfo(conn),
                                                                         PQconninfoFree);
  if (!options) return {};
  for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o)
    if (keyword == o->keyword) return o->val != nullptr ? o->val : "";
  return {};
}

// Connects as PQconnectdbParams would, but looks at what libpq resolved before anything is sent
// on the way: a server elsewhere that is not asked for verified TLS is never sent a password or
// a query. Throws StoreError (its message without the address, which the caller adds).
PGconn* connectChecked(const std::vector<const char*>& keys, const std::vector<const char*>& values,
                       int timeoutSeconds) {
  PGconn* conn = PQconnectStartParams(keys.data(), values.data(), 0);
  if (conn == nullptr) throw StoreError("out of memory");
  const auto fail = [&](std::string message) {
    PQfinish(conn);
    throw StoreError(message);
  };
  if (PQstatus(conn) == CONNECTION_BAD) fail(messageOf(conn));
  try {
    requireVerifiedTls(optionOf(conn, "host"), optionOf(conn, "hostaddr"),
                       optionOf(conn, "sslmode"));
  } catch (const StoreError& e) {
    fail(e.what());
  }
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  while (state != PGRES_POLLING_OK) {
    if (state == PGRES_POLLING_FAILED) fail(messageOf(conn));
    pollfd wait{static_cast<decltype(pollfd::fd)>(PQsocket(conn)),
                static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
#ifdef _WIN32
    const int ready = ::WSAPoll(&wait, 1, timeoutSeconds * 1000);  // the same call on Windows
#else
    const int ready = ::poll(&wait, 1, timeoutSeconds * 1000);
#endif
    if (ready == 0) fail("timeout expired");
    if (ready < 0 && errno != EINTR) fail(std::strerror(errno));
    state = PQconnectPoll(conn);
  }
  // The server reached, among several or through a service: on another computer, only over TLS.
  const char* host = PQhost(conn);
  if (!isLocalHost(host != nullptr ? host : "") && PQsslInUse(conn) == 0)
    fail("the server on another computer was reached without TLS");
  return conn;
}

// The statements a connection has had the server prepare, by their text: the store runs the same
// few dozen again and again, and a prepared one is neither parsed nor planned again.
class Prepared {
 public:
  explicit Prepared(PGconn*& conn) : conn_(conn) {}

  // The name the statement is prepared under, preparing it on first use with the types of the
  // parameters it is first given (the server infers those given as 0).
  const std::string& nameOf(const std::string& sql, const std::vector<Oid>& types) {
    if (const auto it = names_.find(sql); it != names_.end()) return it->second;
    if (names_.size() >= kMost) forget(true);
    std::string name = "ordovan_" + std::to_string(++made_);
    Result res(
        PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(types.size()), types.data()));
    if (!res || PQresultStatus(res.get()) != PGRES_COMMAND_OK)
      throw StoreError("Store operation failed: " + messageOf(res.get(), conn_));
    return names_.emplace(sql, std::move(name)).first->second;
  }
  // After a reconnection the server has none of them; otherwise they are released.
  void forget(bool onServer) {
    if (onServer) PQclear(PQexec(conn_, "DEALLOCATE ALL"));
    names_.clear();
  }

 private:
  static constexpr std::size_t kMost = 512;
  PGconn*& conn_;
  std::unordered_map<std::string, std::string> names_;
  std::uint64_t made_ = 0;
};

// What a cursor asks of its connection when a statement failed: whether the connection was lost
// and has been made again, so that the statement may run again.
class Reconnecting {
 public:
  virtual bool reconnectToRunAgain(std::string_view sql) = 0;

 protected:
  ~Reconnecting() = default;
};

class PostgresCursor final : public Cursor {
 public:
  PostgresCursor(PGconn* conn, Prepared& prepared, Reconnecting& link, std::string_view sql)
      : conn_(conn), prepared_(prepared), link_(link), sql_(renumber(sql)) {}

  void bindText(int i, std::string_view text) override {
    // Appended rather than added: GCC 12 at -O3 takes the sum for an overlapping copy.
    std::string cast = "$";
    cast += std::to_string(i);
    cast += "::json";
    const bool json = sql_.find(cast) != std::string::npos;
    set(i, kText, withoutNul(std::string(text), json));
  }
  void bindInteger(int i, std::int64_t v) override {
    std::string raw(sizeof(std::uint64_t), '\0');
    for (std::size_t b = 0; b < raw.size(); ++b)
      raw[raw.size() - 1 - b] = static_cast<char>(static_cast<std::uint64_t>(v) >> (8 * b));
    set(i, kInt8, std::move(raw));
  }
  void bindNull(int i) override { set(i, 0, std::nullopt); }
  void bindBlob(int i, std::string_view bytes) override { set(i, kBytea, std::string(bytes)); }

  bool step() override {
    if (!result_) run();
    return ++row_ < PQntuples(result_.get());
  }
  void reset() override {
    result_.reset();
    row_ = -1;
    params_.clear();
  }
  bool isNull(int col) const override { return PQgetisnull(result_.get(), row_, col) != 0; }
  std::int64_t integer(int col) const override {
    if (isNull(col)) return 0;
    const char* p = PQgetvalue(result_.get(), row_, col);
    switch (PQftype(result_.get(), col)) {
      case kInt8:
        return bigEndian<std::int64_t>(p);
      case kInt4:
        return bigEndian<std::int32_t>(p);
      case kInt2:
        return bigEndian<std::int16_t>(p);
      case kBool:
        return *p != 0 ? 1 : 0;
      default:
        throw StoreError("Store operation failed: a column read as a number holds no number");
    }
  }
  double real(int col) const override {
    if (isNull(col)) return 0;
    const char* p = PQgetvalue(result_.get(), row_, col);
    switch (PQftype(result_.get(), col)) {
      case kFloat8:
        return std::bit_cast<double>(bigEndian<std::uint64_t>(p));
      case kFloat4:
        return std::bit_cast<float>(bigEndian<std::uint32_t>(p));
      default:
        return static_cast<double>(integer(col));
    }
  }
  std::string_view bytes(int col) const override {
    if (isNull(col)) return {};
    return {PQgetvalue(result_.get(), row_, col),
            static_cast<std::size_t>(PQgetlength(result_.get(), row_, col))};
  }

 private:
  struct Param {
    Oid type = 0;
    std::optional<std::string> value;
  };

  void set(int i, Oid type, std::optional<std::string> value) {
    if (i < 1) throw StoreError("Cannot bind a value: no parameter " + std::to_string(i));
    if (params_.size() < static_cast<std::size_t>(i)) params_.resize(static_cast<std::size_t>(i));
    params_[static_cast<std::size_t>(i - 1)] = Param{type, std::move(value)};
  }

  void run() {
    const auto n = static_cast<int>(params_.size());
    std::vector<Oid> types;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Param& p : params_) {
      types.push_back(p.type);
      values.push_back(p.value ? p.value->data() : nullptr);
      lengths.push_back(p.value ? static_cast<int>(p.value->size()) : 0);
      formats.push_back(1);
    }
    for (bool again = true;; again = false) {
      try {
        const std::string& name = prepared_.nameOf(sql_, types);
        result_.reset(PQexecPrepared(conn_, name.c_str(), n, values.data(), lengths.data(),
                                     formats.data(), 1));
        const ExecStatusType status = result_ ? PQresultStatus(result_.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
          const std::string message = messageOf(result_.get(), conn_);
          result_.reset();
          throw StoreError("Store operation failed: " + message);
        }
        row_ = -1;
        return;
      } catch (const StoreError&) {
        if (!again || !link_.reconnectToRunAgain(sql_)) throw;
      }
    }
  }

  PGconn* conn_;
  Prepared& prepared_;
  Reconnecting& link_;
  std::string sql_;
  std::vector<Param> params_;
  Result result_;
  int row_ = -1;
};

class PostgresConnection final : public Connection, private Reconnecting {
 public:
  PostgresConnection(const std::vector<std::pair<std::string, std::string>>& params,
                     std::string shown)
      : shown_(std::move(shown)) {
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : params) {
      keys.push_back(k.c_str());
      values.push_back(v.c_str());
    }
    int timeout = 10;
    for (const auto& [k, v] : params)
      if (k == "connect_timeout") timeout = std::max(1, std::atoi(v.c_str()));
    keys.push_back(nullptr);
    values.push_back(nullptr);
    try {
      conn_ = connectChecked(keys, values, timeout);
    } catch (const StoreError& e) {
      throw StoreError("Cannot reach the firm store " + shown_ + ": " + e.what());
    }
    try {
      configure();
    } catch (...) {
      PQfinish(conn_);
      throw;
    }
  }
  ~PostgresConnection() override { PQfinish(conn_); }
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  bool shared() const override { return true; }
  bool roundTrips() const override { return true; }
  const search::Backend& search() const override { return search::wordTableBackend(); }
  const schema::Backend& schema() const override { return schema::databaseSchema(); }
  void commitWrite() override {
    // Other workstations learn of a change only from the database: every write adds one to the
    // store's count, this connection's own among them.
    exec("UPDATE ordovan_store SET changes = changes + 1 WHERE one = 1");
    commit();
    ++ownWrites_;
  }
  std::int64_t othersChanges() override {
    const std::unique_ptr<Cursor> st = prepare("SELECT changes FROM ordovan_store WHERE one = 1");
    return (st->step() ? st->integer(0) : 0) - ownWrites_;
  }
  std::string describe() const override { return shown_; }
  std::unique_ptr<Cursor> prepare(std::string_view sql) override {
    reconnectWhenIdle();
    Reconnecting& link = *this;
    return std::make_unique<PostgresCursor>(conn_, prepared_, link, sql);
  }
  void exec(std::string_view sql) override {
    reconnectWhenIdle();
    const std::string text(sql);
    for (bool again = true;; again = false) {
      Result res(PQexec(conn_, text.c_str()));
      const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
      if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
      const std::string message = messageOf(res.get(), conn_);
      if (!again || !reconnectToRunAgain(sql))
        throw StoreError("Store operation failed: " + message);
    }
  }
  void beginWrite() override {
    exec("BEGIN");
    open_ = true;
    try {
      exec("SELECT pg_advisory_xact_lock(" + std::to_string(kWriteLock) + ")");
    } catch (...) {
      rollback();
      throw;
    }
  }
  void beginRead() override {
    exec("BEGIN ISOLATION LEVEL REPEATABLE READ");
    open_ = true;
  }
  void commit() override {
    open_ = false;
    Result res(PQexec(conn_, "COMMIT"));
    const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK)
      throw StoreError("Store operation failed: " + messageOf(res.get(), conn_));
    // A transaction that met an error ends in a rollback, whatever COMMIT asked.
    if (std::strcmp(PQcmdStatus(res.get()), "ROLLBACK") == 0)
      throw StoreError("Store operation failed: the change was not saved");
  }
  void rollback() noexcept override {
    open_ = false;
    PQclear(PQexec(conn_, "ROLLBACK"));
  }
  // A lost connection holds no transaction, unless the store began one and has not ended it.
  bool inTransaction() const override {
    return open_ ||
           (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE);
  }

  void copyRows(std::string_view table, std::string_view columns, std::string_view rows) override {
    if (rows.empty()) return;
    reconnectWhenIdle();
    std::string sql = "COPY ";
    sql.append(table).append("(").append(columns).append(") FROM STDIN");
    {
      Result res(PQexec(conn_, sql.c_str()));
      if (!res || PQresultStatus(res.get()) != PGRES_COPY_IN)
        throw StoreError("Store operation failed: " + messageOf(res.get(), conn_));
    }
    // Sent a megabyte at a time, each at a line's end.
    constexpr std::size_t kPiece = 1 << 20;
    bool sent = true;
    for (std::size_t at = 0; at < rows.size() && sent;) {
      std::size_t end = std::min(rows.size(), at + kPiece);
      if (end < rows.size()) {
        const std::size_t line = rows.find('\n', end);
        end = line == std::string_view::npos ? rows.size() : line + 1;
      }
      sent = PQputCopyData(conn_, rows.data() + at, static_cast<int>(end - at)) == 1;
      at = end;
    }
    const bool ended = PQputCopyEnd(conn_, sent ? nullptr : "the rows could not be sent") == 1;
    Result done(PQgetResult(conn_));
    const bool ok = ended && done && PQresultStatus(done.get()) == PGRES_COMMAND_OK;
    const std::string message = ok ? "" : messageOf(done.get(), conn_);
    while (PGresult* more = PQgetResult(conn_)) PQclear(more);
    if (!ok) throw StoreError("Store operation failed: " + message);
  }

 private:
  // A server restarted, or one that dropped an idle connection, costs nothing: outside a
  // transaction a statement that only reads, or the BEGIN of a write, is run again on a new
  // connection, since it changed nothing whether or not the server saw it. Inside a transaction
  // the statement fails and so does the transaction, which then rolls back whole; a write outside
  // one may have landed before the connection went, so it is never run twice.
  bool reconnectToRunAgain(std::string_view sql) override {
    if (open_ || PQstatus(conn_) == CONNECTION_OK || !safeToRunAgain(sql)) return false;
    reconnectWhenIdle();
    return true;
  }

  void reconnectWhenIdle() {
    if (PQstatus(conn_) == CONNECTION_OK || open_) return;
    PQreset(conn_);
    prepared_.forget(false);
    if (PQstatus(conn_) != CONNECTION_OK)
      throw StoreError("Cannot reach the firm store " + shown_ + ": " + messageOf(conn_));
    configure();
  }

  // What every session of ours runs with: a write waits up to a minute behind the others, as on
  // SQLite. The server's notices (a table that exists already, ...) are not the user's business.
  void configure() {
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    Result res(PQexec(conn_, "SET client_encoding = 'UTF8'; SET lock_timeout = '60s'"));
    if (!res || PQresultStatus(res.get()) != PGRES_COMMAND_OK)
      throw StoreError("Cannot reach the firm store " + shown_ + ": " +
                       messageOf(res.get(), conn_));
  }

  std::string shown_;
  PGconn* conn_ = nullptr;
  Prepared prepared_{conn_};
  bool open_ = false;           // a transaction was begun and has not ended
  std::int64_t ownWrites_ = 0;  // write transactions of the store this connection committed
};

}  // namespace

std::unique_ptr<Connection> openPostgres(
    const std::vector<std::pair<std::string, std::string>>& params, std::string shownAddress) {
  return std::make_unique<PostgresConnection>(params, std::move(shownAddress));
}

}  // namespace ordovan::workspace::sql
