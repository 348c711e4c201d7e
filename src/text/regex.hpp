// ECMAScript-notation regular expressions on PCRE2 (UTF mode, JIT).
// Every pattern of the product is written once, in the notation its rules are written in, and
// compiled here so that \s, ".", "$", global iteration and indices behave as they do in ECMAScript.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ordovan::text {

// One match. Indices count characters (Unicode code points); byte offsets are kept beside them
// for slicing the UTF-8 subject without a rescan.
struct Match {
  std::size_t index = 0;      // start, in characters
  std::size_t byteIndex = 0;  // start, in bytes
  std::string text;           // the whole match
  // Capture groups 1..n; an unset group is nullopt (ECMAScript's undefined).
  std::vector<std::optional<std::string>> groups;
  std::size_t byteEnd() const { return byteIndex + text.size(); }
  // Group n (1-based) or an empty text when it did not take part.
  const std::string& group(std::size_t n) const;
};

// A pattern in ECMAScript notation with its flags ("i", "g", or both; "m" and "s" are accepted
// too, and "u" for the Unicode property escapes \p{Lu}, \P{L}..., which is refused together with
// "i"; \b, \w and \d stay ASCII under "u" as they do in ECMAScript). Construction throws
// std::invalid_argument on a pattern PCRE2 cannot compile, so a bad pattern fails at start-up,
// never in the middle of a user's work.
//
// Subjects must be valid UTF-8 (everything the product reads is made valid on the way in; see
// utf8.hpp). An invalid subject is repaired with U+FFFD before matching rather than refused.
// A match that runs into PCRE2's match or depth limit counts as no match.
class Regex {
 public:
  Regex(std::string_view source, std::string_view flags = "");
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  const std::string& source() const { return source_; }
  const std::string& flags() const { return flags_; }
  bool global() const { return global_; }

  // RegExp.prototype.test without lastIndex state: is there any match?
  bool test(std::string_view subject) const;
  // The first match at or after the given character position.
  std::optional<Match> exec(std::string_view subject, std::size_t fromChar = 0) const;
  // Every match, left to right without overlap, as String.prototype.matchAll would give them
  // (an empty match moves the search on by one character). Ignores the g flag.
  std::vector<Match> matchAll(std::string_view subject) const;
  // String.prototype.replace: every match when the pattern is global, else the first.
  // The replacement text understands $$, $&, $`, $', $1..$99 and $<name>.
  std::string replace(std::string_view subject, std::string_view replacement) const;
  std::string replace(std::string_view subject,
                      const std::function<std::string(const Match&)>& replacer) const;
  // String.prototype.split with this pattern as the separator (captures are spliced in).
  std::vector<std::string> split(std::string_view subject) const;

  // Implementation detail, public only so that the matching helpers can name it.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::string source_;
  std::string flags_;
  bool global_ = false;
};

// A pattern as it stands in a unit's table, for the differential test against ECMAScript.
struct PatternSource {
  std::string name;    // unit and row, e.g. "transcript.clockStamp"
  std::string source;  // ECMAScript notation, without the slashes
  std::string flags;
};

// The ECMAScript source translated for PCRE2 (exposed for tests and diagnostics). The flags
// matter: "m" and "s" are written into the pattern, and "i" keeps the long s and the Kelvin
// sign apart from "s" and "k" as ECMAScript does.
std::string translateEcmaPattern(std::string_view source, std::string_view flags = "");

}  // namespace ordovan::text
