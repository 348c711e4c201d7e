// Where the intake-line service keeps the calls it has received until the firm pulls them: one
// SQLite file, one row per intake with its firm, its receipt stamp and the whole record, and the
// stamp floor (the latest instant the line has stamped a call with or answered as its `now`),
// so that no stamp handed out after a restart goes back behind one handed out before it.
// The file (and its journal) is readable by the service's user only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "records/records.hpp"

namespace ordovan::workspace::sql {
class Connection;
}

namespace ordovan::line {

// One answer's worth of a firm's waiting calls.
struct InboxPage {
  std::vector<std::string> records;  // each intake's JSON as stored, oldest first
  std::string lastStamp;             // the receipt stamp of the last record listed
  bool more = false;                 // calls after the last listed wait still
};

class LineStore {
 public:
  // Opens or creates the file (its folder too, private to the user). Throws
  // workspace::StoreError.
  explicit LineStore(const std::filesystem::path& file);
  ~LineStore();
  LineStore(const LineStore&) = delete;
  LineStore& operator=(const LineStore&) = delete;

  // The stamp floor, in milliseconds since the epoch, as stored.
  std::int64_t floorMs() const;
  // Makes `ms` the floor (when above it) before returning.
  void raiseFloor(std::int64_t ms);
  // Stores a received intake under its firm key, stamped `stampMs` (its receivedAt), and raises
  // the floor to the stamp, in one transaction.
  void add(const std::string& firmKey, const Intake& intake, std::int64_t stampMs);
  // The firm's intakes with since < receivedAt <= until (instants in their stored form, compared
  // as texts), in the order they were received: at most `maxCalls`, and no more once the records
  // listed reach `maxBytes` (the first is always listed). Calls that share the last one's stamp
  // are listed with it, so that a cursor at that stamp passes over none of them.
  InboxPage receivedBetween(const std::string& firmKey, const std::string& since,
                            const std::string& until, std::size_t maxCalls,
                            std::size_t maxBytes) const;

 private:
  std::unique_ptr<workspace::sql::Connection> db_;
  mutable std::mutex mutex_;
};

}  // namespace ordovan::line
