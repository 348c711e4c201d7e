// Databases in the throwaway PostgreSQL cluster that CTest starts for the run
// (tests/support/pg_cluster.sh, its address file named by ORDOVAN_TEST_PG): each test gets an
// empty database of its own.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "workspace/postgres_address.hpp"
#include "workspace/sql.hpp"

namespace ordovan::testing {

// The cluster's maintenance address, or nothing when the run started no cluster.
inline std::optional<std::string> postgresCluster() {
  const char* file = std::getenv("ORDOVAN_TEST_PG");
  if (file == nullptr || *file == '\0') return std::nullopt;
  std::ifstream in(file);
  std::string address;
  if (!std::getline(in, address) || address.empty()) return std::nullopt;
  return address;
}

// The address of a new, empty database (dropped first when a name repeats).
inline std::string freshPostgresDatabase(const std::string& cluster) {
  static int made = 0;
  const std::string name = "t_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
  const auto admin = workspace::parseStoreAddress(cluster);
  auto db = workspace::sql::openPostgres(admin.params, admin.shown);
  db->exec("DROP DATABASE IF EXISTS " + name);
  db->exec("CREATE DATABASE " + name);
  std::string address = cluster;
  address.replace(address.find("/postgres?"), 10, "/" + name + "?");
  return address;
}

}  // namespace ordovan::testing
