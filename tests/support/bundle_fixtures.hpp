// Small matters, firms and archive helpers shared by the bundle, verify and save tests.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "deliverables/bundle.hpp"
#include "deliverables/zip.hpp"
#include "records/records.hpp"

namespace ordovan::testing {

inline Firm firmFixture() {
  Firm f;
  f.id = "firm_1";
  f.name = "Harbor & Vale, PLLC";
  f.state = "FL";
  f.timezone = "America/New_York";
  return f;
}

inline Matter matterFixture(std::string no, std::string title, std::string firmId = "firm_1") {
  Matter m;
  // Built from `no` before `no` is moved into the matter below; after the move the string's
  // content can't be relied on. Number "7" gives the id "m_7".
  m.id = "m_" + no;
  m.firmId = std::move(firmId);
  m.no = std::move(no);
  m.title = std::move(title);
  m.createdAt = "2026-03-03T14:00:00.000Z";
  m.updatedAt = m.createdAt;
  m.conflictCheckedAt = m.createdAt;
  m.status = "new";
  m.area = "personal-injury";
  return m;
}

inline MatterDocument documentFixture(std::string name, std::string blobKey) {
  MatterDocument d;
  // Reads `blobKey` before it is moved away further down, so this line has to stay above that
  // move.
  d.id = "d_" + blobKey;
  d.name = std::move(name);
  d.type = "application/pdf";
  d.blobKey = std::move(blobKey);
  d.addedAt = "2026-03-04T10:00:00.000Z";
  d.kind = "document";
  return d;
}

// PDFs that are cheap, different per matter and recognisable in the archive.
inline deliverables::PdfMakers standInPdfs() {
  return {[](const Matter& m, const Firm&) { return "%PDF-1.7 matter file of " + m.no; },
          [](const Matter& m, const Firm&) { return "%PDF-1.7 transcript of " + m.no; }};
}

// The map is moved into the closure, so the reader owns its blobs and may outlive the caller's
// copy. An unknown key gives nothing, which differs from a key stored with an empty string.
inline deliverables::BlobReader blobsFrom(std::map<std::string, std::string> blobs) {
  return [blobs = std::move(blobs)](const std::string& key) -> std::optional<std::string> {
    auto it = blobs.find(key);
    if (it == blobs.end()) return std::nullopt;
    return it->second;
  };
}

// Both parts are written by hand and neither is derived from the other, so change them together:
// 09:30 UTC is 04:30 in New York on 5 March, five hours behind.
inline deliverables::BundleTime fixedTime() {
  return {"2026-03-05T09:30:00.000Z", {2026, 3, 5, 4, 30, 17}};
}

struct Extracted {
  std::string name;
  std::string bytes;
  std::uint16_t flags;
};
inline std::vector<Extracted> extractAll(const std::string& zip) {
  std::vector<Extracted> out;
  for (const auto& e : deliverables::listZip(zip))
    out.push_back({e.name, deliverables::readZipEntry(zip, e), e.flags});
  return out;
}

// A fresh folder under the system's temporary folder, removed when the object goes.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("ordovan-test-" + std::to_string(rd()));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    // The overload taking an error code keeps a failed removal from throwing out of the
    // destructor; the failure is ignored.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string write(const std::string& name, const std::string& bytes) const {
    const auto p = path / name;
    // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before the path is handed to another program.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
};

struct RunResult {
  // Stays -1 when the shell can't be started, and is -1 as well when a signal ended it.
  int status = -1;
  std::string output;
};
// Runs a shell command, standard error joined to standard output.
inline RunResult run(const std::string& command) {
  RunResult r;
  // The redirection is added at the end, so in a list such as "a; b" it covers b alone.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.output.append(buf.data(), n);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// Makes one shell word. A single quote can't be escaped inside single quotes, so each one closes
// the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
inline std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace ordovan::testing
