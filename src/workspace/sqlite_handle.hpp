// Thin RAII over the SQLite C interface for the workspace store: prepared statements with bound
// parameters (input never becomes SQL text) and write transactions that roll back on error.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "workspace/store.hpp"

namespace ordovan::workspace::sql {

[[noreturn]] void fail(sqlite3* db, std::string_view what);

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int i, std::string_view text);
  Statement& bind(int i, std::int64_t v);
  Statement& bind(int i, const std::optional<std::string>& text);  // NULL when absent
  Statement& bindBlob(int i, std::string_view bytes);
  // One step: true while a row is there, false when done. Throws StoreError on failure.
  bool step();
  void reset();

  std::string text(int col) const;
  std::optional<std::string> optionalText(int col) const;  // NULL reads as absent
  std::int64_t integer(int col) const;
  bool isNull(int col) const;
  std::string blob(int col) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void exec(sqlite3* db, const char* sql);

// BEGIN IMMEDIATE takes the write lock up front, so a write never fails half way for lack of it
// (the busy timeout waits for another process's write to end).
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void commit();

 private:
  sqlite3* db_;
  bool open_ = false;
};

}  // namespace ordovan::workspace::sql
