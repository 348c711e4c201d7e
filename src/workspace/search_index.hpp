// Full-text search over a workspace: each matter's number, title, parties, phone numbers, e-mail
// addresses, transcript lines, notes and document names, kept in an SQLite FTS5 table written in
// the same transaction as the matter (on a shared PostgreSQL store, a plain table of the same rows
// and a table of their words, search_terms.hpp). What the user types is only ever data: it is
// split into words and each word is quoted, so no FTS or SQL syntax can come from it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/records.hpp"
#include "workspace/sql.hpp"
#include "workspace/store.hpp"

namespace ordovan::workspace {

// A search the store refuses, with the message to show.
struct SearchError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SearchQuery {
  std::string text;
  std::optional<std::string> status;
  std::optional<std::string> area;
  bool flagged = false;  // only matters with conflict flags to review
  bool urgent = false;
  std::size_t limit = 500;  // matters returned at most (the count covers every match)
};

// Where one matter matched: the field ("number", "title", "party", "phone", "email",
// "transcript", "notes", "document"), its label ("Line 6"), an excerpt of the text and the
// marked terms as [start, end) offsets in UTF-16 code units of the excerpt.
struct SearchHit {
  std::string field;
  std::string label;
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> marks;
};

struct SearchMatch {
  MatterSummary summary;
  std::vector<SearchHit> hits;  // best first, at most three
};

// Best first means: by the best field a matter matched in (search::kFieldOrder), then the matter
// added to the workspace last; a matter's hits by field, then in the order the matter holds them.
struct SearchResult {
  std::int64_t total = 0;            // matters in the workspace
  std::int64_t count = 0;            // matters that match
  std::vector<SearchMatch> matches;  // best first (or newest first without text)
};

// The longest text a search takes.
inline constexpr std::size_t kLongestSearch = 1000;

SearchResult searchMatters(const WorkspaceStore& store, const SearchQuery& query);

namespace search {

// The fields a search can match in, best first: what names a matter before what mentions it.
inline constexpr std::array<std::string_view, 8> kFieldOrder = {
    "number", "title", "party", "phone", "email", "document", "notes", "transcript"};
// A field's place in kFieldOrder (an unknown field counts as the last).
std::size_t fieldRank(std::string_view field);

// A search row's rowid: the matter's rowid above kRowShift, the field's rank above kFieldShift,
// then the row's place among the matter's rows of that field (later rows of a field past 2^17
// are not searched).
inline constexpr int kRowShift = 20;
inline constexpr int kFieldShift = 17;

// The words of what the user typed: runs of letters and digits (and any non-ASCII character),
// everything else only separating them. Throws SearchError for text that is too long or holds
// too many words.
std::vector<std::string> typedWords(const std::string& text);

// The FTS5 query for what the user typed: every word quoted, all of them required, the last one
// also as a prefix; empty when there is no word. Throws SearchError for text that is too long.
std::string matchExpression(const std::string& text);
// The same for words already cut (typedWords).
std::string expressionOf(const std::vector<std::string>& words);

// Replaces the matter's rows of the search table (rowids kept per matter, so this is a range).
// A `fresh` matter, just stored under a new id and so a new rowid, has none to replace: nothing
// is deleted, which on SQLite would flush FTS5's pending words at every matter of a bulk copy.
void writeMatter(sql::Connection* db, const Matter& m, bool fresh = false);
// The rows of fresh matters, each given with its row in `matters`, written together (one
// statement for a server, however many matters).
void writeFreshMatters(sql::Connection* db,
                       const std::vector<std::pair<const Matter*, std::int64_t>>& stored);
// A phone piece's text as written, without the digits added to it for searching.
std::string withoutPhoneKey(std::string body);
// What a search for a phone number looks for: a text of digits and the marks numbers are written
// with (spaces, "+", "()", ".", "-") that holds a US number, with or without its country code,
// or a seven-digit local number, becomes its area code, exchange and line (or exchange and
// line) as the index keeps them; any other text is left as it is.
std::string phoneQuery(const std::string& text);
// Fills the table from every record (schema step).
void fill(sql::Connection* db);
// Makes the table (and on a shared store its word table) again in its current form and fills it
// from every record, as one segment (schema step).
void rebuild(sql::Connection* db);
// Makes the table of the rows' words where the backend keeps one (schema step 8).
void addWordTable(sql::Connection* db);
// Runs `load`, which writes the search rows of many matters (a copy into an empty store), as the
// backend loads many rows best.
void bulkLoad(sql::Connection* db, const std::function<void()>& load);

// The search table as version 4 of the workspace made it.
inline constexpr const char* kTable = R"SQL(
CREATE VIRTUAL TABLE IF NOT EXISTS matter_search USING fts5(
  field UNINDEXED, label UNINDEXED, body, tokenize = 'unicode61 remove_diacritics 2');
)SQL";

// The search table since version 7: prefixes of one to three characters are indexed as terms of
// their own, so the word being typed is one list to read, which FTS5 can skip through beside a
// rarer word, instead of every term it begins merged before the query starts.
inline constexpr const char* kPrefixedTable = R"SQL(
CREATE VIRTUAL TABLE matter_search USING fts5(
  field UNINDEXED, label UNINDEXED, body, prefix = '1 2 3', tokenize = 'unicode61 remove_diacritics 2');
)SQL";

}  // namespace search
}  // namespace ordovan::workspace
