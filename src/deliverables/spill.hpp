// Bytes set aside while an archive is written, to be handed on once in order: an entry's
// compressed data until its sizes are known, the central directory until the last entry, the
// manifest's lists until the manifest. Held in memory up to a bound, then moved to an anonymous
// temporary file (removed by the system when it is closed, whatever happens), so that what an
// archive sets aside costs no memory however many entries it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "deliverables/zip.hpp"

namespace ordovan::deliverables {

class Spill {
 public:
  explicit Spill(std::size_t inMemory = std::size_t{1} << 20) : inMemory_(inMemory) {}
  ~Spill();
  Spill(const Spill&) = delete;
  Spill& operator=(const Spill&) = delete;

  // Throws DeliverableError when the temporary file cannot be made or written.
  void append(std::string_view bytes);
  std::uint64_t size() const { return size_; }
  // Hands everything appended so far to `sink` in pieces of at most 64 KiB.
  void replay(const ByteSink& sink);

 private:
  std::size_t inMemory_;
  std::string held_;
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
};

}  // namespace ordovan::deliverables
