// Where the intake-line service keeps the calls it has received until the firm pulls them: one
// SQLite file, one row per intake with its firm, its receipt time and the whole record.
#pragma once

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

class LineStore {
 public:
  // Opens or creates the file. Throws workspace::StoreError.
  explicit LineStore(const std::filesystem::path& file);
  ~LineStore();
  LineStore(const LineStore&) = delete;
  LineStore& operator=(const LineStore&) = delete;

  // Stores a received intake under its firm key.
  void add(const std::string& firmKey, const Intake& intake);
  // The firm's intakes with since < receivedAt <= until (instants compared as texts), in the
  // order they were received.
  std::vector<Intake> receivedBetween(const std::string& firmKey, const std::string& since,
                                      const std::string& until) const;

 private:
  std::unique_ptr<workspace::sql::Connection> db_;
  mutable std::mutex mutex_;
};

}  // namespace ordovan::line
