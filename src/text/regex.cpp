#define PCRE2_CODE_UNIT_WIDTH 8
#include "text/regex.hpp"

#include <pcre2.h>

#include <stdexcept>

#include "text/resource_pool.hpp"
#include "text/utf8.hpp"

namespace ordovan::text {

namespace {

// ECMAScript's \s, written in PCRE2's ALT_BSUX notation (\uhhhh, \xhh). \v is spelled \x0b
// because PCRE2's \v is the vertical-space class, which also holds U+0085.
constexpr std::string_view kEcmaSpaces =
    "\\t\\n\\x0b\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff";

// Escapes that ECMAScript gives a meaning without the u flag; any other escaped letter is the
// letter itself there, while PCRE2 might read it as one of its own classes (\h, \R, \K...).
bool ecmaKnowsEscape(char c) {
  return std::string_view("dDwWsSbBfnrtv0cxuk").find(c) != std::string_view::npos ||
         (c >= '1' && c <= '9');
}

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What a match needs besides the pattern: a context with a JIT stack of its own. Lent from a pool
// for one call at a time (see resource_pool.hpp).
struct MatchResources {
  pcre2_match_context* mctx = nullptr;
  pcre2_jit_stack* jit = nullptr;
  MatchResources() {
    mctx = pcre2_match_context_create(nullptr);
    jit = pcre2_jit_stack_create(64 * 1024, 8 * 1024 * 1024, nullptr);
    pcre2_jit_stack_assign(mctx, nullptr, jit);
  }
  ~MatchResources() {
    pcre2_jit_stack_free(jit);
    pcre2_match_context_free(mctx);
  }
  MatchResources(const MatchResources&) = delete;
  MatchResources& operator=(const MatchResources&) = delete;
};

using MatchLease = ResourcePool<MatchResources>::Lease;

MatchLease leaseResources() {
  return ResourcePool<MatchResources>::shared().lease();
}

// One operation's match block and the resources lent to it for as long as the operation runs.
struct MatchData {
  pcre2_match_data* md;
  MatchLease resources = leaseResources();
  explicit MatchData(uint32_t captures) : md(pcre2_match_data_create(captures + 1, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(md); }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
  PCRE2_SIZE* ov() const { return pcre2_get_ovector_pointer(md); }
};

}  // namespace

const std::string& Match::group(std::size_t n) const {
  static const std::string empty;
  if (n == 0) return text;
  if (n > groups.size() || !groups[n - 1]) return empty;
  return *groups[n - 1];
}

namespace {

// Line terminators as ECMAScript knows them, for ".", and for "^" and "$" under the m flag.
constexpr std::string_view kLineTerminators = "\\n\\r\\u2028\\u2029";
// The two non-ASCII letters that Unicode folds to ASCII ones (long s to "s", Kelvin sign to "k")
// but that ECMAScript's case-insensitive matching keeps apart.
constexpr std::string_view kFoldsToAscii = "\\u017f\\u212a";

bool isFoldedToByNonAscii(char c) {
  return c == 's' || c == 'S' || c == 'k' || c == 'K';
}

// Index just past the "]" that closes the class opened at src[open] (src.size() when unclosed).
std::size_t classEnd(std::string_view src, std::size_t open) {
  std::size_t i = open + 1;
  if (i < src.size() && src[i] == '^') ++i;
  if (i < src.size() && src[i] == ']') return i + 1;  // [] and [^]
  for (; i < src.size(); ++i) {
    if (src[i] == '\\')
      ++i;
    else if (src[i] == ']')
      return i + 1;
  }
  return src.size();
}

// A class whose members are all ASCII, so that it never holds the long s or the Kelvin sign.
bool asciiOnlyClass(std::string_view body) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(body[i]);
    if (c >= 0x80) return false;
    if (c == '\\' && i + 1 < body.size()) {
      const char e = body[++i];
      if (e == 'u' || e == 'W' || e == 'S' || e == 'D') return false;
    }
  }
  return true;
}

// "\\p{...}" or "\\P{...}" at src[i] (the backslash): the length of the whole escape, or 0 when
// there is none there. Unicode property escapes exist only under the u flag.
std::size_t propertyEscapeLength(std::string_view src, std::size_t i) {
  if (i + 2 >= src.size() || (src[i + 1] != 'p' && src[i + 1] != 'P') || src[i + 2] != '{')
    return 0;
  const std::size_t close = src.find('}', i + 3);
  return close == std::string_view::npos ? 0 : close + 1 - i;
}

// One character class, source [open, end), written for PCRE2.
std::string translateClass(std::string_view whole, bool caseless, bool unicode) {
  const bool negated = whole.size() > 1 && whole[1] == '^';
  std::string_view body = whole.substr(negated ? 2 : 1);
  if (!body.empty() && body.back() == ']') body.remove_suffix(1);
  if (body.empty()) return std::string(whole);  // [] never matches, [^] matches anything
  std::string members;
  bool nonSpace = false;  // \S among the members
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\\' && unicode) {
      if (const std::size_t n = propertyEscapeLength(body, i)) {
        members.append(body.substr(i, n));  // PCRE2 spells the properties the same way
        i += n - 1;
        continue;
      }
    }
    if (c == '\\' && i + 1 < body.size()) {
      const char e = body[++i];
      if (e == 's')
        members.append(kEcmaSpaces);
      else if (e == 'S')
        nonSpace = true;
      else if (e == 'v')
        members.append("\\x0b");
      else if (isAsciiLetter(e) && !ecmaKnowsEscape(e))
        members.push_back(e);
      else
        members.append({'\\', e});
      continue;
    }
    if (c == '[')
      members.append("\\[");  // literal in ECMAScript; PCRE2 would read [: as POSIX
    else
      members.push_back(c);
  }
  const std::string spaces(kEcmaSpaces);
  std::string out;
  if (!nonSpace) {
    out = (negated ? "[^" : "[") + members + "]";
  } else if (!negated) {  // any non-space, or a listed member
    out = members.empty() ? "[^" + spaces + "]" : "(?:[^" + spaces + "]|[" + members + "])";
  } else {  // a space that is not a listed member
    out = members.empty() ? "[" + spaces + "]" : "(?:(?![" + members + "])[" + spaces + "])";
  }
  if (caseless && asciiOnlyClass(body)) {
    const std::string folds(kFoldsToAscii);
    // The two are named case-sensitively: caseless, [\u017f] would take "s" as well.
    out = negated ? "(?:(?-i:[" + folds + "])|" + out + ")"
                  : "(?:(?!(?-i:[" + folds + "]))" + out + ")";
  }
  return out;
}

}  // namespace

std::string translateEcmaPattern(std::string_view src, std::string_view flags) {
  const bool caseless = flags.find('i') != std::string_view::npos;
  const bool multiline = flags.find('m') != std::string_view::npos;
  const bool dotAll = flags.find('s') != std::string_view::npos;
  const bool unicode = flags.find('u') != std::string_view::npos;
  const std::string terminators(kLineTerminators);
  std::string out;
  out.reserve(src.size() + 32);
  auto literal = [&](char c) {
    if (caseless && isFoldedToByNonAscii(c)) {
      const char lower = static_cast<char>(c | 0x20);
      out.append("(?-i:[").append({lower, static_cast<char>(lower & ~0x20)}).append("])");
    } else {
      out.push_back(c);
    }
  };
  for (std::size_t i = 0; i < src.size(); ++i) {
    const char c = src[i];
    if (c == '\\' && unicode) {
      if (const std::size_t n = propertyEscapeLength(src, i)) {
        out.append(src.substr(i, n));
        i += n - 1;
        continue;
      }
    }
    if (c == '\\' && i + 1 < src.size()) {
      const char e = src[++i];
      if (e == 's') {
        out.append("[").append(kEcmaSpaces).append("]");
      } else if (e == 'S') {
        out.append("[^").append(kEcmaSpaces).append("]");
      } else if (e == 'v') {
        out.append("\\x0b");
      } else if (e == 'k' && i + 1 < src.size() && src[i + 1] == '<') {
        const std::size_t close = src.find('>', i);
        const std::size_t stop = close == std::string_view::npos ? src.size() : close + 1;
        out.append("\\").append(src.substr(i, stop - i));  // \k<name>, name untouched
        i = stop - 1;
      } else if (e == 'c' && i + 1 < src.size() && isAsciiLetter(src[i + 1])) {
        out.append("\\c").push_back(src[++i]);
      } else if (isAsciiLetter(e) && !ecmaKnowsEscape(e)) {
        literal(e);
      } else {
        out.append({'\\', e});
      }
      continue;
    }
    if (c == '[') {
      const std::size_t end = classEnd(src, i);
      out.append(translateClass(src.substr(i, end - i), caseless, unicode));
      i = end - 1;
      continue;
    }
    if (c == '(' && src.substr(i, 3) == "(?<" && i + 3 < src.size() && src[i + 3] != '=' &&
        src[i + 3] != '!') {
      const std::size_t close = src.find('>', i);
      const std::size_t stop = close == std::string_view::npos ? src.size() : close + 1;
      out.append(src.substr(i, stop - i));  // (?<name>, name untouched
      i = stop - 1;
      continue;
    }
    if (c == '.') {
      out.append(dotAll ? "(?s:.)" : "[^" + terminators + "]");
    } else if (c == '^' && multiline) {
      out.append("(?:\\A|(?<=[" + terminators + "]))");
    } else if (c == '$' && multiline) {
      out.append("(?=[" + terminators + "]|\\z)");
    } else {
      literal(c);
    }
  }
  return out;
}

struct Regex::Impl {
  pcre2_code* code = nullptr;
  uint32_t captures = 0;
  ~Impl() { pcre2_code_free(code); }

  // One match at or after byte offset `from`; false when there is none (or a limit was hit).
  bool matchAt(std::string_view s, std::size_t from, const MatchData& data) const {
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), from,
                               PCRE2_NO_UTF_CHECK, data.md, data.resources->mctx);
    return rc > 0;
  }
};

Regex::Regex(std::string_view source, std::string_view flags)
    : impl_(std::make_unique<Impl>()), source_(source), flags_(flags) {
  uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF |
                     PCRE2_ALLOW_EMPTY_CLASS | PCRE2_DOLLAR_ENDONLY;
  for (char f : flags) {
    switch (f) {
      case 'g':
        global_ = true;
        break;
      case 'i':
        options |= PCRE2_CASELESS;
        break;
      case 'm':
      case 's':
        break;  // line starts and the dot are written out by the translation
      case 'u':
        break;  // \p{...} property escapes; see translateEcmaPattern
      default:
        throw std::invalid_argument("unknown regular-expression flag: " + std::string(1, f));
    }
  }
  // Under u and i together ECMAScript folds the long s and the Kelvin sign into \w and into
  // "s" and "k", which the translation does not reproduce; no rule needs both flags.
  if (flags.find('u') != std::string_view::npos && (options & PCRE2_CASELESS))
    throw std::invalid_argument("the flags i and u are not supported together: /" + source_ + "/");
  const std::string translated = translateEcmaPattern(source, flags);
  int err = 0;
  PCRE2_SIZE errOffset = 0;
  impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                              options, &err, &errOffset, nullptr);
  if (!impl_->code) {
    PCRE2_UCHAR msg[256];
    pcre2_get_error_message(err, msg, sizeof msg);
    throw std::invalid_argument("bad pattern /" + source_ +
                                "/: " + reinterpret_cast<const char*>(msg));
  }
  pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter on failure
  pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &impl_->captures);
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

namespace {

// Valid UTF-8 passes through untouched; anything else is matched in its repaired form.
struct Subject {
  std::string repaired;
  std::string_view text;
  explicit Subject(std::string_view s) {
    if (isValidUtf8(s)) {
      text = s;
    } else {
      repaired = repairUtf8(s);
      text = repaired;
    }
  }
};

std::size_t nextCharBoundary(std::string_view s, std::size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

Match makeMatch(std::string_view s, const PCRE2_SIZE* ov, uint32_t captures, std::size_t index) {
  Match m;
  m.index = index;
  m.byteIndex = ov[0];
  m.text.assign(s.substr(ov[0], ov[1] - ov[0]));
  m.groups.reserve(captures);
  for (uint32_t g = 1; g <= captures; ++g) {
    if (ov[2 * g] == PCRE2_UNSET)
      m.groups.emplace_back(std::nullopt);
    else
      m.groups.emplace_back(std::string(s.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g])));
  }
  return m;
}

// Walks every match left to right with ECMAScript's global iteration; the visitor returns false
// to stop early.
template <typename Visit>
void forEachMatch(const Regex::Impl& impl, std::string_view s, std::size_t fromByte, Visit visit) {
  MatchData data(impl.captures);
  std::size_t offset = fromByte;
  std::size_t countedByte = 0, countedChars = 0;
  while (offset <= s.size()) {
    if (!impl.matchAt(s, offset, data)) return;
    const PCRE2_SIZE* ov = data.ov();
    countedChars += charCount(s.substr(countedByte, ov[0] - countedByte));
    countedByte = ov[0];
    if (!visit(makeMatch(s, ov, impl.captures, countedChars))) return;
    offset = ov[1] > ov[0] ? ov[1] : nextCharBoundary(s, ov[1]);
  }
}

}  // namespace

bool Regex::test(std::string_view subject) const {
  Subject s(subject);
  MatchData data(impl_->captures);
  return impl_->matchAt(s.text, 0, data);
}

std::optional<Match> Regex::exec(std::string_view subject, std::size_t fromChar) const {
  Subject s(subject);
  const std::size_t from = byteOffsetOfChar(s.text, fromChar);
  if (from > s.text.size()) return std::nullopt;
  MatchData data(impl_->captures);
  if (!impl_->matchAt(s.text, from, data)) return std::nullopt;
  const PCRE2_SIZE* ov = data.ov();
  return makeMatch(s.text, ov, impl_->captures, charCount(s.text.substr(0, ov[0])));
}

std::vector<Match> Regex::matchAll(std::string_view subject) const {
  Subject s(subject);
  std::vector<Match> out;
  forEachMatch(*impl_, s.text, 0, [&](Match m) {
    out.push_back(std::move(m));
    return true;
  });
  return out;
}

std::string Regex::replace(std::string_view subject,
                           const std::function<std::string(const Match&)>& replacer) const {
  Subject s(subject);
  std::string out;
  std::size_t last = 0;
  forEachMatch(*impl_, s.text, 0, [&](const Match& m) {
    out.append(s.text.substr(last, m.byteIndex - last));
    out.append(replacer(m));
    last = m.byteEnd();
    return global_;
  });
  out.append(s.text.substr(last));
  return out;
}

std::string Regex::replace(std::string_view subject, std::string_view replacement) const {
  Subject s(subject);
  const std::string_view whole = s.text;
  // Named groups, for $<name>.
  uint32_t nameCount = 0, entrySize = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(impl_->code, PCRE2_INFO_NAMECOUNT, &nameCount);
  pcre2_pattern_info(impl_->code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
  pcre2_pattern_info(impl_->code, PCRE2_INFO_NAMETABLE, &table);
  auto groupByName = [&](std::string_view name) -> int {
    for (uint32_t k = 0; k < nameCount; ++k) {
      const PCRE2_SPTR entry = table + k * entrySize;
      const int number = (entry[0] << 8) | entry[1];
      if (name == reinterpret_cast<const char*>(entry + 2)) return number;
    }
    return -1;
  };
  return replace(whole, [&](const Match& m) {
    std::string r;
    for (std::size_t i = 0; i < replacement.size(); ++i) {
      const char c = replacement[i];
      if (c != '$' || i + 1 >= replacement.size()) {
        r.push_back(c);
        continue;
      }
      const char n = replacement[i + 1];
      if (n == '$') {
        r.push_back('$');
        ++i;
      } else if (n == '&') {
        r.append(m.text);
        ++i;
      } else if (n == '`') {
        r.append(whole.substr(0, m.byteIndex));
        ++i;
      } else if (n == '\'') {
        r.append(whole.substr(m.byteEnd()));
        ++i;
      } else if (n >= '0' && n <= '9') {
        std::size_t num = static_cast<std::size_t>(n - '0');
        std::size_t used = 1;
        if (i + 2 < replacement.size() && replacement[i + 2] >= '0' && replacement[i + 2] <= '9') {
          const std::size_t two = num * 10 + static_cast<std::size_t>(replacement[i + 2] - '0');
          if (two >= 1 && two <= m.groups.size()) {
            num = two;
            used = 2;
          }
        }
        if (num >= 1 && num <= m.groups.size()) {
          r.append(m.group(num));
          i += used;
        } else {
          r.push_back('$');
        }
      } else if (n == '<' && nameCount > 0) {
        const std::size_t close = replacement.find('>', i + 2);
        if (close == std::string_view::npos) {
          r.push_back('$');
          continue;
        }
        const int g = groupByName(replacement.substr(i + 2, close - i - 2));
        if (g > 0) r.append(m.group(static_cast<std::size_t>(g)));
        i = close;
      } else {
        r.push_back('$');
      }
    }
    return r;
  });
}

std::vector<std::string> Regex::split(std::string_view subject) const {
  Subject s(subject);
  const std::string_view text = s.text;
  std::vector<std::string> out;
  if (text.empty()) {
    if (!test(text)) out.emplace_back();
    return out;
  }
  MatchData data(impl_->captures);
  std::size_t p = 0, q = 0;
  while (q < text.size()) {
    if (!impl_->matchAt(text, q, data)) break;
    const PCRE2_SIZE* ov = data.ov();
    if (ov[0] >= text.size()) break;
    if (ov[1] == p) {
      q = nextCharBoundary(text, ov[0]);
      continue;
    }
    out.emplace_back(text.substr(p, ov[0] - p));
    for (uint32_t g = 1; g <= impl_->captures; ++g) {
      if (ov[2 * g] == PCRE2_UNSET)
        out.emplace_back();
      else
        out.emplace_back(text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
    }
    p = ov[1];
    q = p;
  }
  out.emplace_back(text.substr(p));
  return out;
}

}  // namespace ordovan::text
