#include "text/secret_text.hpp"

#include <cstring>
#include <utility>

#include "text/private_pages.hpp"

namespace ordovan::text {

SecretText::SecretText(SecretText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

SecretText& SecretText::operator=(const SecretText& other) {
  if (this != &other) assign(other.view());
  return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void SecretText::assign(std::string_view text) {
  if (text.empty()) {
    release();
    return;
  }
  // Pages of its own: locking and unlocking them never touches another value's memory.
  const std::size_t mapped = private_pages::rounded(text.size() + 1);
  char* data = static_cast<char*>(private_pages::take(mapped));
  std::memcpy(data, text.data(), text.size());
  data[text.size()] = '\0';
  release();
  data_ = data;
  size_ = text.size();
  mapped_ = mapped;
}

void SecretText::release() noexcept {
  if (data_ == nullptr) return;
  private_pages::give(data_, mapped_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

void wipe(std::string& text) noexcept {
  if (!text.empty()) private_pages::wipe(text.data(), text.size());
  text.clear();
}

}  // namespace ordovan::text
