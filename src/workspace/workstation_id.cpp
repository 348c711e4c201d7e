#include "workspace/workstation_id.hpp"

#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "text/hex.hpp"
#include "text/read_file.hpp"
#include "text/replace_file.hpp"
#include "text/utf8_path.hpp"
#include "workspace/data_dir.hpp"

namespace ordovan::workspace {
namespace {

constexpr const char* kFileName = "workstation-id";
constexpr std::size_t kIdDigits = 32;

bool wellFormed(const std::string& id) {
  return id.size() == kIdDigits && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string readId(const std::filesystem::path& file) {
  text::FileRead read = text::readFileCapped(text::utf8FromPath(file), 256, "a workstation name");
  if (!read.bytes) throw std::runtime_error(read.error);
  std::string id = std::move(*read.bytes);
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
  return id;
}

}  // namespace

std::string workstationId(const std::filesystem::path& configDir) {
  ensurePrivateDir(configDir);
  const std::filesystem::path file = configDir / kFileName;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    std::string id = readId(file);
    if (wellFormed(id)) return id;
    throw std::runtime_error("The workstation name in " + text::utf8FromPath(file) + " is damaged");
  }
  std::array<unsigned char, kIdDigits / 2> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw std::runtime_error("No random bytes for the workstation name");
  const std::string id = text::hexEncode(bytes);
  // Created, never replaced: of two processes making a name at once exactly one publishes it.
  try {
    if (text::createFile(text::utf8FromPath(file), id + "\n")) return id;
  } catch (const text::ReplaceError& e) {
    throw std::runtime_error("Cannot keep the workstation name in " + text::utf8FromPath(file) +
                             ": " + std::strerror(e.error));
  }
  std::string winner = readId(file);
  if (!wellFormed(winner))
    throw std::runtime_error("The workstation name in " + text::utf8FromPath(file) + " is damaged");
  return winner;
}

}  // namespace ordovan::workspace
