#include "deliverables/spill.hpp"

#include <cerrno>
#include <cstring>
#include <vector>

namespace ordovan::deliverables {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

[[noreturn]] void failed(const char* what) {
  throw DeliverableError(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

Spill::~Spill() {
  if (file_) std::fclose(file_);
}

void Spill::append(std::string_view bytes) {
  size_ += bytes.size();
  if (!file_ && held_.size() + bytes.size() <= inMemory_) {
    held_.append(bytes);
    return;
  }
  if (!file_) {
    file_ = std::tmpfile();
    if (!file_) failed("cannot make a temporary file");
    if (!held_.empty() && std::fwrite(held_.data(), 1, held_.size(), file_) != held_.size())
      failed("cannot write a temporary file");
    std::string().swap(held_);
  }
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    failed("cannot write a temporary file");
}

void Spill::replay(const ByteSink& sink) {
  if (!file_) {
    for (std::size_t at = 0; at < held_.size(); at += kPiece)
      sink(std::string_view(held_).substr(at, kPiece));
    return;
  }
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
    failed("cannot read a temporary file");
  std::vector<char> piece(kPiece);
  std::uint64_t left = size_;
  while (left > 0) {
    const std::size_t got = std::fread(piece.data(), 1, piece.size(), file_);
    if (got == 0) failed("cannot read a temporary file");
    sink(std::string_view(piece.data(), got));
    left -= got;
  }
  std::fseek(file_, 0, SEEK_END);
}

}  // namespace ordovan::deliverables
