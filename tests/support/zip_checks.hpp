// What the ZIP tests share: the fixed stamp their archives carry, little-endian fields read and
// patched where they stand, and the other readers (unzip, Python's zipfile) asked to accept an
// archive.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "bundle_fixtures.hpp"
#include "deliverables/zip.hpp"

namespace ordovan::testing {

inline const deliverables::LocalDateTime kZipStamp{2026, 3, 5, 21, 7, 59};

inline std::uint64_t u16(std::string_view s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) |
         static_cast<std::uint64_t>(static_cast<unsigned char>(s[at + 1])) << 8;
}
inline std::uint64_t u32(std::string_view s, std::size_t at) {
  return u16(s, at) | u16(s, at + 2) << 16;
}
inline std::uint64_t u64(std::string_view s, std::size_t at) {
  return u32(s, at) | u32(s, at + 4) << 32;
}
inline std::string le(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}
// Overwrites the `bytes`-wide field at `at` with `v`.
inline void set(std::string& s, std::size_t at, std::uint64_t v, int bytes) {
  s.replace(at, static_cast<std::size_t>(bytes), le(v, bytes));
}

// `unzip -tq` finds the archive at `path` whole.
inline void expectUnzipAccepts(const std::string& path) {
  const auto unzip = run("unzip -tq " + quoted(path));
  EXPECT_EQ(unzip.status, 0) << unzip.output.substr(0, 2000);
  EXPECT_THAT(unzip.output, ::testing::HasSubstr("No errors detected"));
}

// Runs `script` (Python, the archive's path as its argument, "python ok" printed at its end)
// from `dir`.
inline void expectPythonAccepts(const TempDir& dir, const std::string& path,
                                const std::string& script) {
  const std::string scriptPath = dir.write("check.py", script);
  const auto py = run("python3 " + quoted(scriptPath) + " " + quoted(path));
  EXPECT_EQ(py.status, 0) << py.output;
  EXPECT_THAT(py.output, ::testing::HasSubstr("python ok"));
}

}  // namespace ordovan::testing
