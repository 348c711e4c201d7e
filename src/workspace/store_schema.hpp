// The workspace database's identity and versions: a file is recognised as a workspace, or
// refused, by reading alone, and an older workspace is brought up to date in one transaction.
#pragma once

#include <cstdint>

namespace ordovan::workspace::sql {
class Connection;
}

namespace ordovan::workspace::schema {

// The version this build writes (PRAGMA user_version).
inline constexpr std::int64_t kVersion = 14;
// PRAGMA application_id of every workspace this build writes: "ORDV".
inline constexpr std::int32_t kApplicationId = 0x4F524456;

// Reads the file's identity without writing: true when it is a workspace at this build's
// version, false when it is empty or an older workspace to bring up to date. Throws
// ForeignStoreError for a newer workspace or a database of another application, StoreError for
// a file SQLite cannot read.
bool isCurrent(sql::Connection* db);

// The version the database's store is at, by reading alone: 0 for an empty database.
std::int64_t storedVersion(sql::Connection* db);

// Creates the tables of an empty database or migrates an older workspace, step by step. Runs
// inside the caller's write transaction and reads the version again there, since another
// process may have done it in between.
void bringUpToDate(sql::Connection* db);

}  // namespace ordovan::workspace::schema
