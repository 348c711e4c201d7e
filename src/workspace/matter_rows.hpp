// How a matter is kept in a row of the workspace database: its listing columns beside the
// compact JSON of the whole record, and the intake ids it holds in a table of their own.
#pragma once

#include <string>
#include <string_view>

#include "records/json.hpp"
#include "records/records.hpp"
#include "workspace/sqlite_handle.hpp"

namespace ordovan::workspace::rows {

// Stored compactly; texts that are not valid UTF-8 are written with U+FFFD rather than refused.
std::string compact(const Json& j);

Matter readMatter(const std::string& json);

// Writes the matter's row and its intake ids. `fresh` refuses (StoreError) a matter whose id,
// number or an intake id is stored already; otherwise the row with the same id is replaced.
void writeMatter(sqlite3* db, const Matter& m, bool fresh);

}  // namespace ordovan::workspace::rows
