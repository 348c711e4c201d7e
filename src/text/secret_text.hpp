// A secret held in memory (the intake line's signing secret once opened): its bytes live in pages
// of their own that are locked out of swap and left out of core dumps, and are wiped before the
// pages go back, whenever the value is replaced, moved from or destroyed. Copies are secrets too.
// A value too large to lock (the system's limit reached) is still kept apart and wiped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ordovan::text {

class SecretText {
 public:
  SecretText() = default;
  SecretText(std::string_view text) { assign(text); }  // NOLINT: a secret is written as text
  SecretText(const std::string& text) : SecretText(std::string_view(text)) {}
  SecretText(const char* text) : SecretText(std::string_view(text)) {}
  SecretText(const SecretText& other) { assign(other.view()); }
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(const SecretText& other);
  SecretText& operator=(SecretText&& other) noexcept;
  SecretText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  SecretText& operator=(const std::string& text) { return *this = std::string_view(text); }
  SecretText& operator=(const char* text) { return *this = std::string_view(text); }
  ~SecretText() { release(); }

  std::string_view view() const { return {data_ != nullptr ? data_ : "", size_}; }
  operator std::string_view() const { return view(); }  // NOLINT: read where text is read
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // A plain copy, for what must hand the text on (a JSON answer of the record): the caller's to
  // keep short-lived.
  std::string str() const { return std::string(view()); }

  friend bool operator==(const SecretText& a, const SecretText& b) { return a.view() == b.view(); }
  friend bool operator==(const SecretText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SecretText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const SecretText& a, const char* b) { return a.view() == b; }

 private:
  void assign(std::string_view text);
  void release() noexcept;

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes of the pages held, 0 when none
};

// Overwrites a plain string's bytes (a secret that passed through one) before it is let go.
void wipe(std::string& text) noexcept;

}  // namespace ordovan::text
