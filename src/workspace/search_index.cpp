#include "workspace/search_index.hpp"

#include <algorithm>
#include <unordered_map>

#include "analysis/name_matching.hpp"
#include "text/utf8.hpp"
#include "workspace/matter_rows.hpp"

namespace ordovan::workspace {
namespace search {
namespace {

// Each matter's rows take the rowids matter-rowid × 2^20 + k: replacing them is a range delete,
// which FTS5 answers from its rowid index instead of scanning the table.
constexpr int kRowShift = 20;
constexpr std::int64_t kRowsPerMatter = std::int64_t{1} << kRowShift;
constexpr std::size_t kMostWords = 32;

struct Piece {
  const char* field;
  std::string label;
  std::string body;
};

// A phone number's digits are kept as one more word, so "3055550199" finds "(305) 555-0199"
// as well as "305 555 0199" does.
std::string withPhoneKey(const std::string& number) {
  const std::string key = analysis::phoneKey(number);
  return key.empty() ? number : number + " " + key;
}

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
    for (const TranscriptLine& line : in.lines) out.push_back({"transcript", "Line " + std::to_string(line.n), line.text});
  }
  for (const TimelineEntry& e : m.timeline) {
    if (e.kind != "note") continue;
    out.push_back({"notes", "Note", e.detail ? e.title + " " + *e.detail : e.title});
  }
  for (const MatterDocument& d : m.documents) out.push_back({"document", "Document", d.name});
  if (out.size() > static_cast<std::size_t>(kRowsPerMatter)) out.resize(static_cast<std::size_t>(kRowsPerMatter));
  return out;
}

bool isWordByte(unsigned char c) { return c >= 0x80 || std::isalnum(c) != 0; }

}  // namespace

std::string matchExpression(const std::string& textIn) {
  if (textIn.size() > kLongestSearch)
    throw SearchError("That search is too long: " + std::to_string(kLongestSearch) + " characters at most.");
  const std::string text = text::isValidUtf8(textIn) ? textIn : text::repairUtf8(textIn);
  // Words are runs of letters and digits (and any non-ASCII character); everything else, quotes
  // and operators included, only separates them. FTS5's own tokenizer then reads each quoted word.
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
    throw SearchError("That search has too many words: " + std::to_string(kMostWords) + " at most.");
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) out += " AND ";
    const bool last = i + 1 == words.size();
    out += "\"" + words[i] + (last ? "\"*" : "\"");  // the word being typed is a prefix
  }
  return out;
}

void writeMatter(sqlite3* db, const Matter& m) {
  std::int64_t matterRow = 0;
  {
    sql::Statement st(db, "SELECT rowid FROM matters WHERE id = ?1");
    st.bind(1, std::string_view(m.id));
    if (!st.step()) return;
    matterRow = st.integer(0);
  }
  const std::int64_t first = matterRow * kRowsPerMatter;
  {
    sql::Statement gone(db, "DELETE FROM matter_search WHERE rowid >= ?1 AND rowid < ?2");
    gone.bind(1, first).bind(2, first + kRowsPerMatter);
    gone.step();
  }
  sql::Statement st(db, "INSERT INTO matter_search(rowid, field, label, body) VALUES(?1, ?2, ?3, ?4)");
  std::int64_t k = 0;
  for (const Piece& p : piecesOf(m)) {
    if (p.body.empty()) continue;
    st.bind(1, first + k++).bind(2, std::string_view(p.field)).bind(3, std::string_view(p.label));
    st.bind(4, std::string_view(text::isValidUtf8(p.body) ? p.body : text::repairUtf8(p.body)));
    st.step();
    st.reset();
  }
}

void fill(sqlite3* db) {
  sql::Statement st(db, "SELECT json FROM matters ORDER BY rowid");
  while (st.step()) writeMatter(db, rows::readMatter(st.text(0)));
}

}  // namespace search

namespace {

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
    if (c == '\x01') byteMarks.push_back({plain.size(), plain.size()});
    else if (c == '\x02' && !byteMarks.empty()) byteMarks.back().second = plain.size();
    else plain.push_back(c);
  }
  // Cut to a window around the first mark, at character boundaries.
  std::vector<std::size_t> starts;  // byte offset of each character
  for (std::size_t i = 0; i < plain.size();) {
    starts.push_back(i);
    text::decodeAt(plain, i);
  }
  std::size_t fromChar = 0;
  if (!byteMarks.empty()) {
    const std::size_t markChar =
        static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), byteMarks.front().first) - starts.begin());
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
    const std::size_t start = utf16Units(lead) + utf16Units(std::string_view(plain).substr(from, b - from));
    hit.marks.push_back({start, start + utf16Units(std::string_view(plain).substr(b, e - b))});
  }
  return hit;
}

std::string filterClause(const SearchQuery& q) {
  std::string where;
  if (q.status) where += " AND m.status = ?2";
  if (q.area) where += " AND m.area = ?3";
  if (q.flagged) where += " AND m.open_flags > 0";
  if (q.urgent) where += " AND m.urgent <> 0";
  return where;
}

void bindFilters(sql::Statement& st, const SearchQuery& q) {
  if (q.status) st.bind(2, std::string_view(*q.status));
  if (q.area) st.bind(3, std::string_view(*q.area));
}

constexpr const char* kSummaryColumns =
    "m.id, m.no, m.title, m.status, m.area, m.created_at, m.updated_at, m.open_flags, m.urgent, "
    "m.first_call_start, m.synthetic";

MatterSummary readSummary(const sql::Statement& st) {
  MatterSummary s;
  s.id = st.text(0);
  s.no = st.text(1);
  s.title = st.text(2);
  s.status = st.text(3);
  s.area = st.text(4);
  s.createdAt = st.text(5);
  s.updatedAt = st.text(6);
  s.openFlags = static_cast<int>(st.integer(7));
  s.urgent = st.integer(8) != 0;
  s.firstCallStart = st.optionalText(9);
  s.synthetic = st.integer(10) != 0;
  return s;
}

}  // namespace

SearchResult searchMatters(const WorkspaceStore& store, const SearchQuery& q) {
  SearchResult out;
  const std::string expression = search::matchExpression(q.text);
  sqlite3* db = store.db_;
  {
    sql::Statement st(db, "SELECT count(*) FROM matters");
    if (st.step()) out.total = st.integer(0);
  }
  if (expression.empty()) {
    // Filters alone: every matter that passes them, newest first.
    sql::Statement st(db, std::string("SELECT ") + kSummaryColumns + " FROM matters AS m WHERE 1" + filterClause(q) +
                              " ORDER BY m.created_at DESC, m.id");
    bindFilters(st, q);
    while (st.step()) {
      ++out.count;
      if (out.matches.size() < q.limit) out.matches.push_back(SearchMatch{readSummary(st), {}});
    }
    return out;
  }
  sql::Statement st(db, std::string("SELECT ") + kSummaryColumns +
                            ", s.field, s.label, highlight(matter_search, 2, char(1), char(2)) "
                            "FROM matter_search AS s JOIN matters AS m ON m.rowid = (s.rowid >> 20) "
                            "WHERE matter_search MATCH ?1" +
                            filterClause(q) + " ORDER BY bm25(matter_search), s.rowid");
  st.bind(1, std::string_view(expression));
  bindFilters(st, q);
  std::unordered_map<std::string, std::size_t> seen;  // matter id → place in matches, or npos past the limit
  while (st.step()) {
    const std::string id = st.text(0);
    auto it = seen.find(id);
    if (it == seen.end()) {
      ++out.count;
      const std::size_t at = out.matches.size() < q.limit ? out.matches.size() : std::string::npos;
      if (at != std::string::npos) out.matches.push_back(SearchMatch{readSummary(st), {}});
      it = seen.emplace(id, at).first;
    }
    if (it->second == std::string::npos) continue;
    SearchMatch& match = out.matches[it->second];
    if (match.hits.size() < kMostHitsPerMatter) match.hits.push_back(excerpt(st.text(11), st.text(12), st.text(13)));
  }
  return out;
}

}  // namespace ordovan::workspace
