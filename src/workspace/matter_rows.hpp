// How a matter is kept in a row of the workspace database: its listing columns beside the
// compact JSON of the whole record, and the intake ids and parties it holds in tables of their own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "records/json.hpp"
#include "records/records.hpp"
#include "workspace/sql.hpp"
#include "workspace/store.hpp"

namespace ordovan::workspace::rows {

// Stored compactly; texts that are not valid UTF-8 are written with U+FFFD rather than refused.
std::string compact(const Json& j);

Matter readMatter(const std::string& json);

// Calls `each` with every matter's id and JSON, in id order, read a few hundred at a time: a
// server sends a statement's whole answer at once, and the records of a large workspace do not
// fit in memory together. `each` may write to the database.
void forEachMatterJson(
    sql::Connection* db,
    const std::function<void(const std::string& id, const std::string& json)>& each);

// The listing columns of `matters AS m`, in the order readSummary reads them from a row.
inline constexpr std::string_view kSummaryColumns =
    "m.id, m.no, m.title, m.status, m.area, m.created_at, m.updated_at, m.open_flags, m.urgent, "
    "m.first_call_start, m.synthetic";
MatterSummary readSummary(const sql::Statement& st);

// The kinds of `party_name_keys`: the distinct keys the similarity rules are run over.
inline constexpr std::int64_t kLastTokenKey = 0;
inline constexpr std::int64_t kCompanyKey = 1;

// The surname keys of one party, worked out as writeParties does, for filling a table of them.
void writeSurnameKeys(sql::Connection* db, const std::string& matterId, const Party& party);

// Replaces the matter's rows of parties (with the keys the conflict check compares); a `fresh`
// matter has none to replace.
void writeParties(sql::Connection* db, const Matter& m, bool fresh = false);

// Replaces the matter's rows of the docket (workspace/store_docket.hpp).
void writeDocket(sql::Connection* db, const Matter& m);

// Writes the matter's row and its intake ids only (what a workspace held before parties had a
// table of their own).
void writeRecord(sql::Connection* db, const Matter& m, bool fresh);

// Writes the matter's row, its intake ids, its parties and its docket rows. `fresh` refuses
// (StoreError) a matter whose id, number or an intake id is stored already; otherwise the row with
// the same id is replaced.
void writeMatter(sql::Connection* db, const Matter& m, bool fresh);
// writeMatter(fresh) of every matter of `batch` in turn, for a database on a server: a handful
// of statements for the whole batch instead of a dozen round trips per matter.
void writeFreshMatters(sql::Connection* db, const std::vector<Matter>& batch);

}  // namespace ordovan::workspace::rows
