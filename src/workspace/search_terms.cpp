#include "workspace/search_terms.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <set>

#include "text/resource_pool.hpp"
#include "workspace/matter_rows.hpp"
#include "workspace/sql.hpp"
#include "workspace/store.hpp"

namespace ordovan::workspace::search {
namespace {

// A btree entry has a size limit, and a word longer than this is rare enough to be checked
// against its row's text: it is kept cut to this many bytes (at a character's start).
constexpr std::size_t kLongestTerm = 200;
// Above every character a word can hold: a word's continuations sort below its text followed by
// it, byte by byte.
constexpr std::string_view kAfterEveryCharacter = "\xF4\x8F\xBF\xBF";  // U+10FFFF

// SQLite's unicode61 tokenizer with the options of the search table, reached through FTS5's API
// on a database of its own in memory. Lent to one caller at a time: a tokenizer keeps its folding
// buffer.
class Unicode61 {
 public:
  Unicode61() {
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
      fail();
    fts5_api* api = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT fts5(?1)", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_pointer(st, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
      sqlite3_step(st);
    }
    sqlite3_finalize(st);
    void* context = nullptr;
    const char* options[] = {"remove_diacritics", "2"};
    if (api == nullptr || api->xFindTokenizer(api, "unicode61", &context, &methods_) != SQLITE_OK ||
        methods_.xCreate(context, options, 2, &tokenizer_) != SQLITE_OK)
      fail();
  }
  ~Unicode61() {
    if (tokenizer_ != nullptr) methods_.xDelete(tokenizer_);
    sqlite3_close(db_);
  }
  Unicode61(const Unicode61&) = delete;
  Unicode61& operator=(const Unicode61&) = delete;

  std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> out;
    // The tokenizer takes an int length; a longer text is split at a character's start.
    constexpr std::size_t kMost = 1 << 30;
    while (!text.empty()) {
      std::size_t n = std::min(text.size(), kMost);
      while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
      methods_.xTokenize(tokenizer_, &out, FTS5_TOKENIZE_DOCUMENT, text.data(), static_cast<int>(n),
                         &Unicode61::take);
      text.remove_prefix(n);
    }
    return out;
  }

 private:
  static int take(void* out, int, const char* token, int n, int, int) {
    static_cast<std::vector<std::string>*>(out)->emplace_back(token, static_cast<std::size_t>(n));
    return SQLITE_OK;
  }
  [[noreturn]] void fail() {
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    if (tokenizer_ != nullptr) methods_.xDelete(tokenizer_);
    sqlite3_close(db_);
    throw StoreError("Cannot start the search tokenizer: " + message);
  }

  sqlite3* db_ = nullptr;
  fts5_tokenizer methods_{};
  Fts5Tokenizer* tokenizer_ = nullptr;
};

// The word as the table keeps it: whole, or cut at a character's start.
std::string stored(std::string term) {
  if (term.size() <= kLongestTerm) return term;
  std::size_t n = kLongestTerm;
  while (n > 0 && (static_cast<unsigned char>(term[n]) & 0xC0) == 0x80) --n;
  term.resize(n);
  return term;
}

// What one row must hold: each word's tokens next to each other, in order.
struct Phrases {
  std::vector<std::vector<std::string>> list;
  bool prefixLast = true;  // the last token of the last phrase begins a token

  bool matchedBy(const std::vector<std::string>& row) const {
    for (std::size_t p = 0; p < list.size(); ++p) {
      const std::vector<std::string>& phrase = list[p];
      const bool prefix = prefixLast && p + 1 == list.size();
      bool found = false;
      for (std::size_t i = 0; !found && i + phrase.size() <= row.size(); ++i) {
        found = true;
        for (std::size_t j = 0; found && j < phrase.size(); ++j) {
          const std::string& have = row[i + j];
          const std::string& want = phrase[j];
          found = prefix && j + 1 == phrase.size() ? have.compare(0, want.size(), want) == 0
                                                   : have == want;
        }
      }
      if (!found) return false;
    }
    return true;
  }
};

}  // namespace

std::vector<std::string> tokens(std::string_view text) {
  return text::ResourcePool<Unicode61>::shared().lease()->split(text);
}

void writeTerms(sql::Connection* db, std::int64_t first, std::int64_t end,
                const std::vector<std::pair<std::int64_t, std::string>>& rows, bool fresh) {
  if (!fresh) {
    sql::Statement gone(
        db, "DELETE FROM matter_search_terms WHERE search_row >= ?1 AND search_row < ?2");
    gone.bind(1, first).bind(2, end);
    gone.step();
  }
  // Fresh rows hold no word yet, and no two of them the same one: a bulk copy's are streamed in.
  constexpr std::size_t kStreamFrom = 500;
  if (fresh && rows.size() >= kStreamFrom &&
      std::all_of(rows.begin(), rows.end(),
                  [](const auto& row) { return sql::copyable(row.second); })) {
    std::string lines;
    for (const auto& [row, body] : rows) {
      std::set<std::string> words;
      for (std::string& t : tokens(body)) words.insert(stored(std::move(t)));
      for (const std::string& w : words) {
        sql::appendCopyField(lines, w);
        lines.append("\t").append(std::to_string(row)).append("\n");
      }
    }
    db->copyRows("matter_search_terms", "term, search_row", lines);
    return;
  }
  // All of a matter's words go in one statement, as the matter's other rows do (a JSON array of
  // [rowid, word]): one round trip to the server instead of one per word.
  Json list = Json::array();
  for (const auto& [row, body] : rows) {
    std::set<std::string> words;
    for (std::string& t : tokens(body)) words.insert(stored(std::move(t)));
    for (const std::string& w : words) list.push_back(Json::array({row, w}));
  }
  if (list.empty()) return;
  sql::Statement add(
      db,
      "INSERT INTO matter_search_terms(term, search_row) SELECT r->>1, "
      "(r->>0)::bigint FROM json_array_elements(?1::json) AS r ON CONFLICT DO NOTHING");
  add.bind(1, std::string_view(workspace::rows::compact(list)));
  add.step();
}

void loadTermsWithoutKey(sql::Connection* db, const std::function<void()>& load) {
  sql::exec(db,
            "ALTER TABLE matter_search_terms DROP CONSTRAINT IF EXISTS matter_search_terms_pkey");
  load();
  sql::exec(db, kTermKey);
}

void forEachMatchingRow(sql::Connection* db, const std::vector<std::string>& words,
                        const std::function<void(std::int64_t)>& each) {
  Phrases phrases;
  for (const std::string& w : words) {
    phrases.list.push_back(tokens(w));
    if (phrases.list.back().empty()) return;  // as FTS5: a phrase of no token matches no row
  }
  if (phrases.list.empty()) return;
  // The index narrows the rows to those holding every token; the row's own words are read only
  // when that cannot settle it (a phrase of several tokens, a word longer than the table keeps).
  bool check = false;
  std::set<std::string> exact;
  std::string prefix;
  for (std::size_t p = 0; p < phrases.list.size(); ++p) {
    const std::vector<std::string>& phrase = phrases.list[p];
    check = check || phrase.size() > 1;
    for (std::size_t j = 0; j < phrase.size(); ++j) {
      const std::string term = stored(phrase[j]);
      const bool cut = term.size() < phrase[j].size();
      check = check || cut;
      if (p + 1 == phrases.list.size() && j + 1 == phrase.size() && !cut)
        prefix = term;
      else
        exact.insert(term);
    }
  }
  std::vector<std::string> conditions;
  std::vector<std::string> values;
  for (const std::string& t : exact) {
    values.push_back(t);
    conditions.push_back("term = ?" + std::to_string(values.size()));
  }
  if (!prefix.empty()) {
    values.push_back(prefix);
    values.push_back(prefix + std::string(kAfterEveryCharacter));
    conditions.push_back("term >= ?" + std::to_string(values.size() - 1) + " AND term < ?" +
                         std::to_string(values.size()));
  }
  std::string rows;
  for (const std::string& c : conditions) {
    if (!rows.empty()) rows += " INTERSECT ";
    rows += "SELECT search_row FROM matter_search_terms WHERE " + c;
  }
  if (conditions.size() == 1)
    rows = "SELECT DISTINCT search_row FROM matter_search_terms WHERE " + conditions.front();
  const std::string query =
      check ? "SELECT s.rowid, s.body FROM matter_search AS s WHERE s.rowid IN (" + rows +
                  ") ORDER BY s.rowid"
            : rows + " ORDER BY 1";
  sql::Statement st(db, query);
  for (std::size_t i = 0; i < values.size(); ++i)
    st.bind(static_cast<int>(i + 1), std::string_view(values[i]));
  while (st.step())
    if (!check || phrases.matchedBy(tokens(st.blobView(1)))) each(st.integer(0));
}

}  // namespace ordovan::workspace::search
