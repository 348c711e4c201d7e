// How each database records which store it holds and the pieces of the schema each spells its
// own way. The shared schema code (store_schema.cpp: the steps from version to version) asks only
// these questions; each backend answers them in a file of its own (sqlite_schema.cpp,
// postgres_schema.cpp), and its connection names it (Connection::schema).
#pragma once

#include <cstdint>

namespace ordovan::workspace::sql {
class Connection;
}

namespace ordovan::workspace::schema {

// What a database says of the store it holds.
struct Identity {
  bool empty = true;  // no table at all: nothing to refuse, everything to make
  bool ours = false;  // an Ordovan workspace
  std::int64_t version = 0;
};

// The table definitions the two databases write differently.
enum class Piece {
  surnames,       // party_surnames and party_surname_givens (version 10)
  decisions,      // matter_decisions
  fillDecisions,  // matter_decisions filled from every record
  docket,         // matter_docket and its index by date (version 11)
  reports,        // matter_reports and matter_report_deadlines, empty (version 13)
  auditTrail,     // audit_trail (version 14)
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Identity identity(sql::Connection* db) const = 0;
  // Makes what a store of no version starts from, and says the version that is: a workspace
  // file starts from nothing (0, every step runs), a shared database in one piece at a later one.
  virtual std::int64_t startFromNothing(sql::Connection* db) const = 0;
  // Records that the store is now at `version`, as an Ordovan workspace.
  virtual void recordVersion(sql::Connection* db, std::int64_t version) const = 0;
  virtual const char* text(Piece piece) const = 0;
};

const Backend& fileSchema();      // SQLite: the file's application id and user version
const Backend& databaseSchema();  // PostgreSQL: a table of its own, ordovan_store

}  // namespace ordovan::workspace::schema
