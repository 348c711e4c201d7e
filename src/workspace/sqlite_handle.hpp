// Thin RAII over the SQLite C interface for the workspace store: prepared statements with bound
// parameters, so input never becomes SQL text. Write transactions belong to the store.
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
  double real(int col) const;
  bool isNull(int col) const;
  std::string blob(int col) const;
  // The column's bytes where SQLite holds them, valid until the next step or reset.
  std::string_view blobView(int col) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void exec(sqlite3* db, const char* sql);

}  // namespace ordovan::workspace::sql
