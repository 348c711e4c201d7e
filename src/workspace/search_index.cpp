#include "workspace/search_index.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "analysis/name_matching.hpp"
#include "text/utf8.hpp"
#include "workspace/matter_rows.hpp"
#include "workspace/search_backend.hpp"

namespace ordovan::workspace {
namespace search {
namespace {

// Each matter's rows take the rowids matter-rowid × 2^20 + field-rank × 2^17 + k: replacing them
// is a range delete, which FTS5 answers from its rowid index instead of scanning the table, and a
// matching row's rowid alone says which matter it belongs to and how good a field it matched in,
// so ranking reads nothing but the rowids the match gives.
constexpr std::int64_t kRowsPerMatter = std::int64_t{1} << kRowShift;
constexpr std::int64_t kRowsPerField = std::int64_t{1} << kFieldShift;
constexpr std::size_t kMostWords = 32;

struct Piece {
  const char* field;
  std::string label;
  std::string body;
};

// The words a phone number is also found by: its digits as one word, and a ten-digit number's
// area code, exchange and line as a caller says them, so "3055550199", "305-555-0199" and
// "555-0199" all find "+13055550199" as well as "(305) 555-0199".
std::string phoneWords(const std::string& key) {
  if (key.size() != 10) return key;
  return key + " " + key.substr(0, 3) + " " + key.substr(3, 3) + " " + key.substr(6);
}

std::string withPhoneKey(const std::string& number) {
  const std::string key = analysis::phoneKey(number);
  return key.empty() ? number : number + " " + phoneWords(key);
}

}  // namespace

// The number as written, without the words withPhoneKey added for searching (or the digits alone
// that rows written before the split words carry).
std::string withoutPhoneKey(std::string body) {
  for (auto space = body.rfind(' '); space != std::string::npos && space > 0;
       space = body.rfind(' ', space - 1)) {
    const std::string key = analysis::phoneKey(std::string_view(body).substr(0, space));
    const std::string_view added = std::string_view(body).substr(space + 1);
    if (!key.empty() && (added == phoneWords(key) || added == key)) {
      body.resize(space);
      return body;
    }
  }
  return body;
}

std::string phoneQuery(const std::string& text) {
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9')
      digits.push_back(c);
    else if (std::string_view(" +().-").find(c) == std::string_view::npos)
      return text;
  }
  if (digits.size() == 11 && digits[0] == '1') digits.erase(0, 1);
  if (digits.size() == 10)
    return digits.substr(0, 3) + " " + digits.substr(3, 3) + " " + digits.substr(6);
  if (digits.size() == 7) return digits.substr(0, 3) + " " + digits.substr(3);
  return text;
}

namespace {

std::vector<Piece> piecesOf(const Matter& m) {
  std::vector<Piece> out;
  out.push_back({"number", "Number", m.no});
  out.push_back({"title", "Title", m.title});
  for (const Party& p : m.parties) {
    out.push_back({"party", p.role.empty() ? std::string("Party") : p.role, p.name});
    if (p.phone) out.push_back({"phone", "Phone (" + p.name + ")", withPhoneKey(*p.phone)});
    if (p.email) out.push_back({"email", "E-mail (" + p.name + ")", *p.email});
    if (p.note) out.push_back({"notes", "Note (" + p.name + ")", *p.note});
  }
  for (const Intake& in : m.intakes) {
    if (in.callerNumber) out.push_back({"phone", "Caller number", withPhoneKey(*in.callerNumber)});
    for (const TranscriptLine& line : in.lines)
      out.push_back({"transcript", "Line " + std::to_string(line.n), line.text});
  }
  for (const TimelineEntry& e : m.timeline) {
    if (e.kind != "note") continue;
    out.push_back({"notes", "Note", e.detail ? e.title + " " + *e.detail : e.title});
  }
  // What the attorney wrote resolving a conflict flag: the only free text typed about a matter
  // besides its notes.
  for (const ConflictFlag& f : m.conflicts)
    if (f.resolution && !f.resolution->note.empty())
      out.push_back({"notes", "Conflict review (" + f.matchedName + ")", f.resolution->note});
  for (const MatterDocument& d : m.documents) out.push_back({"document", "Document", d.name});
  return out;
}

bool isWordByte(unsigned char c) {
  return c >= 0x80 || std::isalnum(c) != 0;
}

}  // namespace

std::vector<std::string> typedWords(const std::string& textIn) {
  if (textIn.size() > kLongestSearch)
    throw SearchError("That search is too long: " + std::to_string(kLongestSearch) +
                      " characters at most.");
  const std::string text = text::isValidUtf8(textIn) ? textIn : text::repairUtf8(textIn);
  // Words are runs of letters and digits (and any non-ASCII character); everything else, quotes
  // and operators included, only separates them. The index's tokenizer then reads each word.
  std::vector<std::string> words;
  std::string word;
  for (const char ch : text) {
    if (isWordByte(static_cast<unsigned char>(ch))) {
      word.push_back(ch);
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  if (words.size() > kMostWords)
    throw SearchError("That search has too many words: " + std::to_string(kMostWords) +
                      " at most.");
  return words;
}

std::string matchExpression(const std::string& text) {
  return expressionOf(typedWords(text));
}

std::string expressionOf(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) out += " AND ";
    const bool last = i + 1 == words.size();
    out += "\"" + words[i] + (last ? "\"*" : "\"");  // the word being typed is a prefix
  }
  return out;
}

namespace {

// The search rows of the matter whose row in `matters` is `matterRow`.
std::vector<Row> rowsOf(const Matter& m, std::int64_t matterRow) {
  const std::int64_t first = matterRow * kRowsPerMatter;
  std::array<std::int64_t, kFieldOrder.size()> written{};  // rows of each field so far
  // A text the matter already holds in the same field (the same agent question on every call, a
  // caller number that is a party's phone) adds no way to find it: it is kept once, as its first.
  std::set<std::pair<std::size_t, std::string_view>> held;
  const std::vector<Piece> pieces = piecesOf(m);
  std::vector<Row> made;
  for (const Piece& p : pieces) {
    if (p.body.empty()) continue;
    const std::size_t rank = fieldRank(p.field);
    if (written[rank] == kRowsPerField || !held.insert({rank, p.body}).second) continue;
    const std::int64_t row =
        first + static_cast<std::int64_t>(rank) * kRowsPerField + written[rank]++;
    // Labels carry parties' names: like the bodies, they are stored as valid UTF-8.
    made.push_back({row, p.field, text::isValidUtf8(p.label) ? p.label : text::repairUtf8(p.label),
                    text::isValidUtf8(p.body) ? p.body : text::repairUtf8(p.body)});
  }
  return made;
}

}  // namespace

void writeMatter(sql::Connection* db, const Matter& m, bool fresh) {
  std::int64_t matterRow = 0;
  {
    sql::Statement st(db, "SELECT rowid FROM matters WHERE id = ?1");
    st.bind(1, std::string_view(m.id));
    if (!st.step()) return;
    matterRow = st.integer(0);
  }
  const std::int64_t first = matterRow * kRowsPerMatter;
  if (!fresh) {
    sql::Statement gone(db, "DELETE FROM matter_search WHERE rowid >= ?1 AND rowid < ?2");
    gone.bind(1, first).bind(2, first + kRowsPerMatter);
    gone.step();
  }
  std::vector<Row> made = rowsOf(m, matterRow);
  db->search().writeRows(db, first, first + kRowsPerMatter, made, fresh);
}

void writeFreshMatters(sql::Connection* db,
                       const std::vector<std::pair<const Matter*, std::int64_t>>& stored) {
  std::vector<Row> made;
  for (const auto& [m, matterRow] : stored)
    for (Row& r : rowsOf(*m, matterRow)) made.push_back(std::move(r));
  db->search().writeRows(db, 0, 0, made, true);
}

std::size_t fieldRank(std::string_view field) {
  const auto at = std::find(kFieldOrder.begin(), kFieldOrder.end(), field);
  return at == kFieldOrder.end() ? kFieldOrder.size() - 1
                                 : static_cast<std::size_t>(at - kFieldOrder.begin());
}

void fill(sql::Connection* db) {
  rows::forEachMatterJson(db, [&](const std::string&, const std::string& json) {
    writeMatter(db, rows::readMatter(json));
  });
}

void rebuild(sql::Connection* db) {
  db->search().rebuild(db, [db] { fill(db); });
}

void addWordTable(sql::Connection* db) {
  db->search().addWordTable(db, [db] { fill(db); });
}

void bulkLoad(sql::Connection* db, const std::function<void()>& load) {
  db->search().bulkLoad(db, load);
}

}  // namespace search

namespace {

using rows::kSummaryColumns;
using rows::readSummary;
using search::withoutPhoneKey;
constexpr std::size_t kMostHitsPerMatter = 3;
constexpr std::size_t kExcerptBefore = 40;  // characters shown before the first mark
constexpr std::size_t kExcerptLength = 120;

std::size_t utf16Units(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) n += text::decodeAt(s, i) > 0xFFFF ? 2 : 1;
  return n;
}

// The highlighted body (marks between \x01 and \x02) as an excerpt with UTF-16 mark offsets.
SearchHit excerpt(std::string field, std::string label, const std::string& marked) {
  std::string plain;
  std::vector<std::pair<std::size_t, std::size_t>> byteMarks;
  for (const char c : marked) {
    if (c == '\x01')
      byteMarks.push_back({plain.size(), plain.size()});
    else if (c == '\x02' && !byteMarks.empty())
      byteMarks.back().second = plain.size();
    else
      plain.push_back(c);
  }
  // Cut to a window around the first mark, at character boundaries.
  std::vector<std::size_t> starts;  // byte offset of each character
  for (std::size_t i = 0; i < plain.size();) {
    starts.push_back(i);
    text::decodeAt(plain, i);
  }
  std::size_t fromChar = 0;
  if (!byteMarks.empty()) {
    const std::size_t markChar = static_cast<std::size_t>(
        std::lower_bound(starts.begin(), starts.end(), byteMarks.front().first) - starts.begin());
    fromChar = markChar > kExcerptBefore ? markChar - kExcerptBefore : 0;
  }
  const std::size_t toChar = std::min(starts.size(), fromChar + kExcerptLength);
  const std::size_t from = fromChar < starts.size() ? starts[fromChar] : plain.size();
  const std::size_t to = toChar < starts.size() ? starts[toChar] : plain.size();
  SearchHit hit{std::move(field), std::move(label), "", {}};
  const std::string lead = from > 0 ? "\xE2\x80\xA6" : "";
  hit.text = lead + plain.substr(from, to - from) + (to < plain.size() ? "\xE2\x80\xA6" : "");
  for (const auto& [b, e] : byteMarks) {
    if (b < from || e > to) continue;
    const std::size_t start =
        utf16Units(lead) + utf16Units(std::string_view(plain).substr(from, b - from));
    hit.marks.push_back({start, start + utf16Units(std::string_view(plain).substr(b, e - b))});
  }
  return hit;
}

// A word as the tokenizer compares it: case folded, accents removed.
std::string fold(std::string_view word) {
  // Plain ASCII folds to its lower case; utf8proc is needed (and paid for) only beyond it.
  if (std::all_of(word.begin(), word.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string lower(word);
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower;
  }
  utf8proc_uint8_t* out = nullptr;
  const auto options = static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT |
                                                      UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK);
  const auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(word.data()),
                              static_cast<utf8proc_ssize_t>(word.size()), &out, options);
  std::string folded =
      n >= 0 ? std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n))
             : std::string(word);
  std::free(out);
  return folded;
}

bool isTokenChar(char32_t c) {
  if (c < 0x80) return std::isalnum(static_cast<int>(c)) != 0;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_CO:
      return true;
    default:
      return false;
  }
}

// Calls `each(begin, end)` with the byte range of every token of `s`, as the tokenizer splits it.
template <typename F>
void forEachToken(std::string_view s, F&& each) {
  std::size_t start = std::string::npos;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t at = i;
    const bool word = isTokenChar(text::decodeAt(s, i));
    if (word && start == std::string::npos) start = at;
    if (!word && start != std::string::npos) {
      each(start, at);
      start = std::string::npos;
    }
  }
  if (start != std::string::npos) each(start, s.size());
}

// The searched words folded; the last one is matched as a prefix.
struct QueryWords {
  std::vector<std::string> exact;
  std::string prefix;
};

QueryWords queryWords(const std::string& textIn) {
  const std::string text = text::isValidUtf8(textIn) ? textIn : text::repairUtf8(textIn);
  std::vector<std::string> all;
  forEachToken(text, [&](std::size_t b, std::size_t e) {
    all.push_back(fold(std::string_view(text).substr(b, e - b)));
  });
  QueryWords words;
  if (!all.empty()) {
    words.prefix = all.back();
    all.pop_back();
  }
  words.exact = std::move(all);
  return words;
}

// The body with each matching token between \x01 and \x02, as excerpt() reads it.
std::string marked(std::string body, const QueryWords& words) {
  std::erase_if(body, [](char c) { return c == '\x01' || c == '\x02'; });  // the markers' own bytes
  std::string out;
  std::size_t copied = 0;
  forEachToken(body, [&](std::size_t b, std::size_t e) {
    const std::string token = fold(std::string_view(body).substr(b, e - b));
    const bool hit = (!words.prefix.empty() && token.rfind(words.prefix, 0) == 0) ||
                     std::find(words.exact.begin(), words.exact.end(), token) != words.exact.end();
    if (!hit) return;
    out.append(body, copied, b - copied);
    out += '\x01';
    out.append(body, b, e - b);
    out += '\x02';
    copied = e;
  });
  out.append(body, copied, std::string::npos);
  return out;
}

// The filters as SQL, their parameters numbered from `first` on, with no number left unused (a
// shared store cannot prepare a statement with a parameter it does not use).
std::string filterClause(const SearchQuery& q, int first) {
  std::string where;
  int next = first;
  if (q.status) where += " AND m.status = ?" + std::to_string(next++);
  if (q.area) where += " AND m.area = ?" + std::to_string(next++);
  if (q.flagged) where += " AND m.open_flags > 0";
  if (q.urgent) where += " AND m.urgent <> 0";
  return where;
}

void bindFilters(sql::Statement& st, const SearchQuery& q, int first) {
  int next = first;
  if (q.status) st.bind(next++, std::string_view(*q.status));
  if (q.area) st.bind(next++, std::string_view(*q.area));
}

// One read transaction around a search, unless the caller is inside one already: the count, the
// ranking and the page then come from one state of the workspace, and the hundreds of lookups
// that read the page take no lock of their own each.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(sql::Connection* db) : db_(db->inTransaction() ? nullptr : db) {
    if (db_ != nullptr) db_->beginRead();
  }
  ~ReadSnapshot() {
    if (db_ != nullptr) db_->rollback();
  }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  sql::Connection* db_;
};

// Whether a matter passes the filters: asked once per matching matter, not per matching row. A
// shared store is asked once for every matter that passes, instead of a round trip per matter.
class Filters {
 public:
  Filters(sql::Connection* db, const SearchQuery& q) : q_(q) {
    if (!(q.status || q.area || q.flagged || q.urgent)) return;
    if (!db->search().batchesReads()) {
      check_.emplace(db, "SELECT 1 FROM matters AS m WHERE m.rowid = ?1" + filterClause(q, 2));
      return;
    }
    sql::Statement all(db, "SELECT m.rowid FROM matters AS m WHERE TRUE" + filterClause(q, 1));
    bindFilters(all, q, 1);
    passing_.emplace();
    while (all.step()) passing_->insert(all.integer(0));
  }
  bool pass(std::int64_t matterRow) {
    if (passing_) return passing_->count(matterRow) != 0;
    if (!check_) return true;
    check_->bind(1, matterRow);
    bindFilters(*check_, q_, 2);
    const bool found = check_->step();
    check_->reset();
    return found;
  }

 private:
  const SearchQuery& q_;
  std::optional<sql::Statement> check_;
  std::optional<std::unordered_set<std::int64_t>> passing_;
};

// A matching matter as the pass over the matching rows leaves it: its rowid, how many of its rows
// matched and the first of them, which are its best (rowids order a matter's rows by field).
struct Found {
  std::int64_t matterRow = 0;
  std::size_t rows = 0;
  std::array<std::int64_t, kMostHitsPerMatter> best{};
};

std::size_t rankOf(const Found& f) {
  return static_cast<std::size_t>((f.best[0] >> search::kFieldShift) &
                                  ((1 << (search::kRowShift - search::kFieldShift)) - 1));
}

// The page's matters and search rows. SQLite reads each in the process; a shared store is a round
// trip away, so it is asked once for all of the page's matters and once for all of their rows.
class PageRows {
 public:
  struct Piece {
    std::string field, label, body;
  };

  PageRows(sql::Connection* db, const std::vector<Found>& page)
      : summary_(db, std::string("SELECT ") + std::string(kSummaryColumns) +
                         ", m.rowid FROM matters AS m WHERE m.rowid" + db->search().rowidIs(1)),
        piece_(db, "SELECT field, label, body, rowid FROM matter_search WHERE rowid" +
                       db->search().rowidIs(1)),
        batched_(db->search().batchesReads()) {
    if (!batched_) return;
    std::string matters, pieces;
    for (const Found& f : page) {
      if (!matters.empty()) matters += ',';
      matters += std::to_string(f.matterRow);
      for (std::size_t k = 0; k < std::min(f.rows, kMostHitsPerMatter); ++k) {
        if (!pieces.empty()) pieces += ',';
        pieces += std::to_string(f.best[k]);
      }
    }
    summary_.bind(1, std::string_view(matters));
    while (summary_.step()) summaries_.emplace(summary_.integer(11), readSummary(summary_));
    piece_.bind(1, std::string_view(pieces));
    while (piece_.step())
      pieces_.emplace(piece_.integer(3), Piece{piece_.text(0), piece_.text(1), piece_.text(2)});
  }

  std::optional<MatterSummary> summary(std::int64_t matterRow) {
    if (batched_) {
      const auto it = summaries_.find(matterRow);
      if (it == summaries_.end()) return std::nullopt;
      return it->second;
    }
    summary_.bind(1, matterRow);
    std::optional<MatterSummary> out;
    if (summary_.step()) out = readSummary(summary_);
    summary_.reset();
    return out;
  }

  std::optional<Piece> piece(std::int64_t row) {
    if (batched_) {
      const auto it = pieces_.find(row);
      if (it == pieces_.end()) return std::nullopt;
      return it->second;
    }
    piece_.bind(1, row);
    std::optional<Piece> out;
    if (piece_.step()) out = Piece{piece_.text(0), piece_.text(1), piece_.text(2)};
    piece_.reset();
    return out;
  }

 private:
  sql::Statement summary_;
  sql::Statement piece_;
  bool batched_;
  std::unordered_map<std::int64_t, MatterSummary> summaries_;
  std::unordered_map<std::int64_t, Piece> pieces_;
};

}  // namespace

SearchResult searchMatters(const WorkspaceStore& store, const SearchQuery& asked) {
  SearchResult out;
  SearchQuery q = asked;
  q.text = search::phoneQuery(asked.text);
  const std::vector<std::string> words = search::typedWords(q.text);
  sql::Connection* db = store.db_.get();
  const search::Backend& backend = db->search();
  backend.beforeSearch(db);
  const ReadSnapshot snapshot(db);
  {
    sql::Statement st(db, "SELECT count(*) FROM matters");
    if (st.step()) out.total = st.integer(0);
  }
  // A text of marks alone ("%", "--", "'") names nothing to look for: it finds nothing, rather
  // than every matter as filters alone would.
  if (words.empty() && !text::trim(q.text).empty()) return out;
  if (words.empty()) {
    // Filters alone: every matter that passes them, newest first.
    sql::Statement st(db, std::string("SELECT ") + std::string(kSummaryColumns) +
                              " FROM matters AS m WHERE TRUE" + filterClause(q, 1) +
                              " ORDER BY m.created_at DESC, m.id");
    bindFilters(st, q, 1);
    while (st.step()) {
      ++out.count;
      if (out.matches.size() < q.limit) out.matches.push_back(SearchMatch{readSummary(st), {}});
    }
    return out;
  }
  // One pass over the matching rowids, in rowid order, which is matter order and within a matter
  // field order: each matter is counted once and its first rows are its best. No row is scored
  // and nothing but the rowids is read, so a word in every matter costs FTS5's walk of its lists.
  // Only the newest `limit` matters of each field are kept (the page is drawn from them), so the
  // memory of a search does not grow with its matches.
  Filters filters(db, q);
  std::array<std::deque<Found>, search::kFieldOrder.size()> newest;
  {
    Found current;
    bool open = false;       // `current` holds a matter that passed the filters
    std::int64_t seen = -1;  // the matter of the last row
    auto keep = [&] {
      if (!open) return;
      ++out.count;
      std::deque<Found>& field = newest[std::min(rankOf(current), newest.size() - 1)];
      field.push_back(current);
      if (field.size() > q.limit) field.pop_front();
    };
    auto take = [&](std::int64_t row) {
      const std::int64_t matterRow = row >> search::kRowShift;
      if (matterRow != seen) {
        keep();
        seen = matterRow;
        open = filters.pass(matterRow);
        current = Found{matterRow, 0, {}};
      }
      if (!open) return;
      if (current.rows < kMostHitsPerMatter) current.best[current.rows] = row;
      ++current.rows;
    };
    backend.forEachMatchingRow(db, words, take);
    keep();
  }
  // The page: matters by their best field, the one added last first within a field.
  std::vector<Found> page;
  for (const auto& field : newest)
    for (auto it = field.rbegin(); it != field.rend() && page.size() < q.limit; ++it)
      page.push_back(*it);
  PageRows rows(db, page);
  const QueryWords marks = queryWords(q.text);
  out.matches.reserve(page.size());
  for (const Found& f : page) {
    std::optional<MatterSummary> summary = rows.summary(f.matterRow);
    if (!summary) continue;
    SearchMatch match{std::move(*summary), {}};
    for (std::size_t k = 0; k < std::min(f.rows, kMostHitsPerMatter); ++k) {
      std::optional<PageRows::Piece> piece = rows.piece(f.best[k]);
      if (!piece) continue;
      if (piece->field == "phone") piece->body = withoutPhoneKey(std::move(piece->body));
      match.hits.push_back(excerpt(std::move(piece->field), std::move(piece->label),
                                   marked(std::move(piece->body), marks)));
    }
    out.matches.push_back(std::move(match));
  }
  return out;
}

}  // namespace ordovan::workspace
