// Search on a shared PostgreSQL store, which has no full-text index of SQLite's kind: every search
// row's words are kept in a table of their own beside it (one row per word and search row, in a
// btree), so a word or the start of one is a range of that index. The words are cut and folded by
// the very tokenizer the SQLite index uses (its unicode61, accents removed), run here in the
// process, so both stores hold the same words and answer a search alike.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ordovan::workspace::sql {
class Connection;
}

namespace ordovan::workspace::search {

// A text's words as the search index cuts and folds them, in the order the text holds them.
std::vector<std::string> tokens(std::string_view text);

// The word table of a shared store (rows: a word and the rowid of the search row that holds it),
// made without its key, kTermKey, which is added after the words are loaded: a btree built once
// from sorted words is many times quicker than one grown a word at a time in the order of the
// matters. The index by row grows at its end as matters are added.
inline constexpr const char* kTermTable = R"SQL(
CREATE TABLE matter_search_terms(
  term TEXT COLLATE "C" NOT NULL,
  search_row BIGINT NOT NULL);
CREATE INDEX matter_search_terms_by_row ON matter_search_terms(search_row);
)SQL";
inline constexpr const char* kTermKey =
    "ALTER TABLE matter_search_terms ADD PRIMARY KEY(term, search_row)";

// Runs `load`, which writes the words of many matters, with the word table's key dropped, and
// adds the key again after it. In a write transaction: no other connection reads or writes the
// table until it ends (dropping the key locks it).
void loadTermsWithoutKey(sql::Connection* db, const std::function<void()>& load);

// Replaces the words of the search rows in [first, end) with those of `rows` (rowid, body); for
// `fresh` rows there are none to replace.
void writeTerms(sql::Connection* db, std::int64_t first, std::int64_t end,
                const std::vector<std::pair<std::int64_t, std::string>>& rows, bool fresh = false);

// Calls `each` with the rowid of every search row that matches the typed words, in rowid order,
// as FTS5 answers the expression search::matchExpression makes of them: every word's tokens
// stand next to each other in the row, the last token of the last word as a prefix, and a word
// that has no token matches nothing.
void forEachMatchingRow(sql::Connection* db, const std::vector<std::string>& words,
                        const std::function<void(std::int64_t)>& each);

}  // namespace ordovan::workspace::search
