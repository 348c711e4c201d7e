#include "analysis/double_metaphone.hpp"

#include <initializer_list>

namespace ordovan::analysis {
namespace {

// Bounds the work on a hostile "name" of thousands of letters; no name comes near it.
constexpr std::size_t kLongestWord = 64;

// The word in capitals, padded with blanks so that the rules may look a few letters past its end
// (a blank there marks the end of the word, as in "-IER ").
class Encoder {
 public:
  explicit Encoder(std::string_view word) {
    for (char c : word) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c >= 'A' && c <= 'Z' && w_.size() < kLongestWord) w_.push_back(c);
    }
    length_ = static_cast<int>(w_.size());
    last_ = length_ - 1;
    w_.append(5, ' ');
    slavoGermanic_ = w_.find('W') != std::string::npos || w_.find('K') != std::string::npos ||
                     w_.find("CZ") != std::string::npos || w_.find("WITZ") != std::string::npos;
  }

  PhoneticKey encode();

 private:
  char at(int i) const {
    return i < 0 || i >= static_cast<int>(w_.size()) ? '\0' : w_[static_cast<std::size_t>(i)];
  }
  bool vowel(int i) const {
    const char c = at(i);
    return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U' || c == 'Y';
  }
  // Whether one of `options` (all of one length) stands at `start`.
  bool stringAt(int start, std::initializer_list<std::string_view> options) const {
    if (start < 0) return false;
    for (std::string_view o : options) {
      if (static_cast<std::size_t>(start) + o.size() > w_.size()) continue;
      if (std::string_view(w_).substr(static_cast<std::size_t>(start), o.size()) == o) return true;
    }
    return false;
  }
  void add(std::string_view both) { add(both, both); }
  void add(std::string_view main, std::string_view alt) {
    primary_ += main;
    alternate_ += alt;
  }

  void letterC();
  void letterG();
  void letterJ();
  void letterS();

  std::string w_;
  int length_ = 0;
  int last_ = -1;
  int cur_ = 0;
  bool slavoGermanic_ = false;
  std::string primary_, alternate_;
};

void Encoder::letterC() {
  // Germanic "-ACH-" (Bach, Macher), not "-ACHI-" or "-ACHE-".
  if (cur_ > 1 && !vowel(cur_ - 2) && stringAt(cur_ - 1, {"ACH"}) && at(cur_ + 2) != 'I' &&
      (at(cur_ + 2) != 'E' || stringAt(cur_ - 2, {"BACHER", "MACHER"}))) {
    add("K");
    cur_ += 2;
    return;
  }
  if (cur_ == 0 && stringAt(cur_, {"CAESAR"})) {
    add("S");
    cur_ += 2;
    return;
  }
  if (stringAt(cur_, {"CHIA"})) {  // Italian: Chianti
    add("K");
    cur_ += 2;
    return;
  }
  if (stringAt(cur_, {"CH"})) {
    if (cur_ > 0 && stringAt(cur_, {"CHAE"})) {  // Michael
      add("K", "X");
      cur_ += 2;
      return;
    }
    // Greek roots at the start: Character, Charisma, Chorus, Chemistry; not Chore.
    if (cur_ == 0 &&
        (stringAt(cur_ + 1, {"HARAC", "HARIS"}) ||
         stringAt(cur_ + 1, {"HOR", "HYM", "HIA", "HEM"})) &&
        !stringAt(0, {"CHORE"})) {
      add("K");
      cur_ += 2;
      return;
    }
    // Germanic and Greek "ch" said as "kh": Orchestra, Architect, Orchid, Christ, Achtung.
    if (stringAt(0, {"VAN ", "VON "}) || stringAt(0, {"SCH"}) ||
        stringAt(cur_ - 2, {"ORCHES", "ARCHIT", "ORCHID"}) || stringAt(cur_ + 2, {"T", "S"}) ||
        ((stringAt(cur_ - 1, {"A", "O", "U", "E"}) || cur_ == 0) &&
         stringAt(cur_ + 2, {"L", "R", "N", "M", "B", "H", "F", "V", "W", " "}))) {
      add("K");
    } else if (cur_ > 0) {
      if (stringAt(0, {"MC"}))
        add("K");  // McHugh
      else
        add("X", "K");
    } else {
      add("X");
    }
    cur_ += 2;
    return;
  }
  if (stringAt(cur_, {"CZ"}) && !stringAt(cur_ - 2, {"WICZ"})) {  // Czerny
    add("S", "X");
    cur_ += 2;
    return;
  }
  if (stringAt(cur_ + 1, {"CIA"})) {  // Focaccia
    add("X");
    cur_ += 3;
    return;
  }
  // A double c, but not McClellan.
  if (stringAt(cur_, {"CC"}) && !(cur_ == 1 && at(0) == 'M')) {
    if (stringAt(cur_ + 2, {"I", "E", "H"}) && !stringAt(cur_ + 2, {"HU"})) {
      // Accident, accede, succeed; else Bacci, Bertucci.
      if ((cur_ == 1 && at(cur_ - 1) == 'A') || stringAt(cur_ - 1, {"UCCEE", "UCCES"}))
        add("KS");
      else
        add("X");
      cur_ += 3;
      return;
    }
    add("K");  // Bacchus
    cur_ += 2;
    return;
  }
  if (stringAt(cur_, {"CK", "CG", "CQ"})) {
    add("K");
    cur_ += 2;
    return;
  }
  if (stringAt(cur_, {"CI", "CE", "CY"})) {
    if (stringAt(cur_, {"CIO", "CIE", "CIA"}))  // Italian
      add("S", "X");
    else
      add("S");
    cur_ += 2;
    return;
  }
  add("K");
  if (stringAt(cur_ + 1, {" C", " Q", " G"}))  // Mac Caffrey, Mac Gregor
    cur_ += 3;
  else if (stringAt(cur_ + 1, {"C", "K", "Q"}) && !stringAt(cur_ + 1, {"CE", "CI"}))
    cur_ += 2;
  else
    cur_ += 1;
}

void Encoder::letterG() {
  if (at(cur_ + 1) == 'H') {
    if (cur_ > 0 && !vowel(cur_ - 1)) {
      add("K");
      cur_ += 2;
      return;
    }
    if (cur_ == 0) {  // Ghislane, Ghiradelli
      add(at(cur_ + 2) == 'I' ? "J" : "K");
      cur_ += 2;
      return;
    }
    // Parker's rule: Hugh, Bough, Broughton: silent.
    if ((cur_ > 1 && stringAt(cur_ - 2, {"B", "H", "D"})) ||
        (cur_ > 2 && stringAt(cur_ - 3, {"B", "H", "D"})) ||
        (cur_ > 3 && stringAt(cur_ - 4, {"B", "H"}))) {
      cur_ += 2;
      return;
    }
    // Laugh, McLaughlin, cough, rough, tough.
    if (cur_ > 2 && at(cur_ - 1) == 'U' && stringAt(cur_ - 3, {"C", "G", "L", "R", "T"}))
      add("F");
    else if (cur_ > 0 && at(cur_ - 1) != 'I')
      add("K");
    cur_ += 2;
    return;
  }
  if (at(cur_ + 1) == 'N') {
    if (cur_ == 1 && vowel(0) && !slavoGermanic_) {
      add("KN", "N");
    } else if (!stringAt(cur_ + 2, {"EY"}) && at(cur_ + 1) != 'Y' && !slavoGermanic_) {
      add("N", "KN");  // not Cagney
    } else {
      add("KN");
    }
    cur_ += 2;
    return;
  }
  if (stringAt(cur_ + 1, {"LI"}) && !slavoGermanic_) {  // Tagliaro
    add("KL", "L");
    cur_ += 2;
    return;
  }
  // -ges-, -gep-, -gel-, -gie- at the start.
  if (cur_ == 0 && (at(cur_ + 1) == 'Y' || stringAt(cur_ + 1, {"ES", "EP", "EB", "EL", "EY", "IB",
                                                               "IL", "IN", "IE", "EI", "ER"}))) {
    add("K", "J");
    cur_ += 2;
    return;
  }
  // -ger-, -gy-
  if ((stringAt(cur_ + 1, {"ER"}) || at(cur_ + 1) == 'Y') &&
      !stringAt(0, {"DANGER", "RANGER", "MANGER"}) && !stringAt(cur_ - 1, {"E", "I"}) &&
      !stringAt(cur_ - 1, {"RGY", "OGY"})) {
    add("K", "J");
    cur_ += 2;
    return;
  }
  // Italian: Biaggi.
  if (stringAt(cur_ + 1, {"E", "I", "Y"}) || stringAt(cur_ - 1, {"AGGI", "OGGI"})) {
    if (stringAt(0, {"VAN ", "VON "}) || stringAt(0, {"SCH"}) || stringAt(cur_ + 1, {"ET"}))
      add("K");  // plainly Germanic
    else if (stringAt(cur_ + 1, {"IER "}))
      add("J");  // a French ending is always soft
    else
      add("J", "K");
    cur_ += 2;
    return;
  }
  cur_ += at(cur_ + 1) == 'G' ? 2 : 1;
  add("K");
}

void Encoder::letterJ() {
  // Spanish: Jose, San Jacinto.
  if (stringAt(cur_, {"JOSE"}) || stringAt(0, {"SAN "})) {
    if ((cur_ == 0 && at(cur_ + 4) == ' ') || stringAt(0, {"SAN "}))
      add("H");
    else
      add("J", "H");
    cur_ += 1;
    return;
  }
  if (cur_ == 0 && !stringAt(cur_, {"JOSE"})) {
    add("J", "A");  // Yankelovich and Jankelowicz
  } else if (vowel(cur_ - 1) && !slavoGermanic_ && (at(cur_ + 1) == 'A' || at(cur_ + 1) == 'O')) {
    add("J", "H");  // Spanish: Bajador
  } else if (cur_ == last_) {
    add("J", "");
  } else if (!stringAt(cur_ + 1, {"L", "T", "K", "S", "N", "M", "B", "Z"}) &&
             !stringAt(cur_ - 1, {"S", "K", "L"})) {
    add("J");
  }
  cur_ += at(cur_ + 1) == 'J' ? 2 : 1;
}

void Encoder::letterS() {
  if (stringAt(cur_ - 1, {"ISL", "YSL"})) {  // Island, Isle, Carlisle
    cur_ += 1;
    return;
  }
  if (cur_ == 0 && stringAt(cur_, {"SUGAR"})) {
    add("X", "S");
    cur_ += 1;
    return;
  }
  if (stringAt(cur_, {"SH"})) {
    if (stringAt(cur_ + 1, {"HEIM", "HOEK", "HOLM", "HOLZ"}))  // Germanic
      add("S");
    else
      add("X");
    cur_ += 2;
    return;
  }
  if (stringAt(cur_, {"SIO", "SIA"}) || stringAt(cur_, {"SIAN"})) {  // Italian, Armenian
    if (!slavoGermanic_)
      add("S", "X");
    else
      add("S");
    cur_ += 3;
    return;
  }
  // German and its anglicised forms (Smith and Schmidt, Snider and Schneider); Slavic -sz-.
  if ((cur_ == 0 && stringAt(cur_ + 1, {"M", "N", "L", "W"})) || stringAt(cur_ + 1, {"Z"})) {
    add("S", "X");
    cur_ += stringAt(cur_ + 1, {"Z"}) ? 2 : 1;
    return;
  }
  if (stringAt(cur_, {"SC"})) {
    if (at(cur_ + 2) == 'H') {                                         // Schlesinger's rule
      if (stringAt(cur_ + 3, {"OO", "ER", "EN", "UY", "ED", "EM"})) {  // Dutch: School
        if (stringAt(cur_ + 3, {"ER", "EN"}))
          add("X", "SK");  // Schermerhorn, Schenker
        else
          add("SK");
      } else if (cur_ == 0 && !vowel(3) && at(3) != 'W') {
        add("X", "S");
      } else {
        add("X");
      }
      cur_ += 3;
      return;
    }
    if (stringAt(cur_ + 2, {"I", "E", "Y"}))
      add("S");
    else
      add("SK");
    cur_ += 3;
    return;
  }
  if (cur_ == last_ && stringAt(cur_ - 2, {"AI", "OI"}))  // French: Resnais, Artois
    add("", "S");
  else
    add("S");
  cur_ += stringAt(cur_ + 1, {"S", "Z"}) ? 2 : 1;
}

PhoneticKey Encoder::encode() {
  if (length_ == 0) return {};
  if (stringAt(0, {"GN", "KN", "PN", "WR", "PS"})) cur_ = 1;
  if (at(0) == 'X') {  // Xavier
    add("S");
    cur_ = 1;
  }
  while (cur_ < length_) {
    const char c = at(cur_);
    switch (c) {
      case 'A':
      case 'E':
      case 'I':
      case 'O':
      case 'U':
      case 'Y':
        if (cur_ == 0) add("A");  // only a leading vowel is coded
        cur_ += 1;
        break;
      case 'B':
        add("P");
        cur_ += at(cur_ + 1) == 'B' ? 2 : 1;
        break;
      case 'C':
        letterC();
        break;
      case 'D':
        if (stringAt(cur_, {"DG"})) {
          if (stringAt(cur_ + 2, {"I", "E", "Y"})) {  // Edge
            add("J");
            cur_ += 3;
          } else {  // Edgar
            add("TK");
            cur_ += 2;
          }
        } else {
          add("T");
          cur_ += stringAt(cur_, {"DT", "DD"}) ? 2 : 1;
        }
        break;
      case 'F':
        add("F");
        cur_ += at(cur_ + 1) == 'F' ? 2 : 1;
        break;
      case 'G':
        letterG();
        break;
      case 'H':
        // Kept only at the start or between vowels, and before a vowel.
        if ((cur_ == 0 || vowel(cur_ - 1)) && vowel(cur_ + 1)) {
          add("H");
          cur_ += 2;
        } else {
          cur_ += 1;
        }
        break;
      case 'J':
        letterJ();
        break;
      case 'K':
        add("K");
        cur_ += at(cur_ + 1) == 'K' ? 2 : 1;
        break;
      case 'L':
        if (at(cur_ + 1) == 'L') {
          // Spanish: Cabrillo, Gallegos.
          if ((cur_ == length_ - 3 && stringAt(cur_ - 1, {"ILLO", "ILLA", "ALLE"})) ||
              ((stringAt(last_ - 1, {"AS", "OS"}) || stringAt(last_, {"A", "O"})) &&
               stringAt(cur_ - 1, {"ALLE"}))) {
            add("L", "");
            cur_ += 2;
            break;
          }
          cur_ += 2;
        } else {
          cur_ += 1;
        }
        add("L");
        break;
      case 'M':
        if ((stringAt(cur_ - 1, {"UMB"}) && (cur_ + 1 == last_ || stringAt(cur_ + 2, {"ER"}))) ||
            at(cur_ + 1) == 'M')
          cur_ += 2;  // Dumb, Thumb
        else
          cur_ += 1;
        add("M");
        break;
      case 'N':
        add("N");
        cur_ += at(cur_ + 1) == 'N' ? 2 : 1;
        break;
      case 'P':
        if (at(cur_ + 1) == 'H') {
          add("F");
          cur_ += 2;
          break;
        }
        if (cur_ > 0 && at(cur_ - 1) == 'M' && stringAt(cur_ + 1, {"S", "T"})) {
          cur_ += 1;  // Thompson, Sampson: the p is not heard
          break;
        }
        add("P");
        cur_ += stringAt(cur_ + 1, {"P", "B"}) ? 2 : 1;  // Campbell, raspberry
        break;
      case 'Q':
        add("K");
        cur_ += at(cur_ + 1) == 'Q' ? 2 : 1;
        break;
      case 'R':
        // French: Rogier, but not Hochmeier.
        if (cur_ == last_ && !slavoGermanic_ && stringAt(cur_ - 2, {"IE"}) &&
            !stringAt(cur_ - 4, {"ME", "MA"}))
          add("", "R");
        else
          add("R");
        cur_ += at(cur_ + 1) == 'R' ? 2 : 1;
        break;
      case 'S':
        letterS();
        break;
      case 'T':
        if (stringAt(cur_, {"TION"})) {
          add("X");
          cur_ += 3;
        } else if (stringAt(cur_, {"TIA", "TCH"})) {
          add("X");
          cur_ += 3;
        } else if (stringAt(cur_, {"TH"}) || stringAt(cur_, {"TTH"})) {
          // Thomas, Thames, or Germanic.
          if (stringAt(cur_ + 2, {"OM", "AM"}) || stringAt(0, {"VAN ", "VON "}) ||
              stringAt(0, {"SCH"}))
            add("T");
          else
            add("0", "T");
          cur_ += 2;
        } else {
          add("T");
          cur_ += stringAt(cur_ + 1, {"T", "D"}) ? 2 : 1;
        }
        break;
      case 'V':
        add("F");
        cur_ += at(cur_ + 1) == 'V' ? 2 : 1;
        break;
      case 'W':
        if (stringAt(cur_, {"WR"})) {
          add("R");
          cur_ += 2;
          break;
        }
        if (cur_ == 0 && (vowel(cur_ + 1) || stringAt(cur_, {"WH"}))) {
          if (vowel(cur_ + 1))
            add("A", "F");  // Wasserman and Vasserman
          else
            add("A");
        }
        // Arnow and Arnoff; Polish -ewski.
        if ((cur_ == last_ && vowel(cur_ - 1)) ||
            stringAt(cur_ - 1, {"EWSKI", "EWSKY", "OWSKI", "OWSKY"}) || stringAt(0, {"SCH"})) {
          add("", "F");
          cur_ += 1;
          break;
        }
        if (stringAt(cur_, {"WICZ", "WITZ"})) {  // Polish: Filipowicz
          add("TS", "FX");
          cur_ += 4;
          break;
        }
        cur_ += 1;
        break;
      case 'X':
        // French: Breaux.
        if (!(cur_ == last_ &&
              (stringAt(cur_ - 3, {"IAU", "EAU"}) || stringAt(cur_ - 2, {"AU", "OU"}))))
          add("KS");
        cur_ += stringAt(cur_ + 1, {"C", "X"}) ? 2 : 1;
        break;
      case 'Z':
        if (at(cur_ + 1) == 'H') {  // Pinyin: Zhao
          add("J");
          cur_ += 2;
          break;
        }
        if (stringAt(cur_ + 1, {"ZO", "ZI", "ZA"}) ||
            (slavoGermanic_ && cur_ > 0 && at(cur_ - 1) != 'T'))
          add("S", "TS");
        else
          add("S");
        cur_ += at(cur_ + 1) == 'Z' ? 2 : 1;
        break;
      default:
        cur_ += 1;
        break;
    }
  }
  return PhoneticKey{primary_, alternate_};
}

}  // namespace

PhoneticKey doubleMetaphone(std::string_view word) {
  return Encoder(word).encode();
}

bool soundAlike(const PhoneticKey& a, const PhoneticKey& b) {
  for (const std::string* x : {&a.primary, &a.alternate}) {
    if (x->empty()) continue;
    if (*x == b.primary || *x == b.alternate) return true;
  }
  return false;
}

}  // namespace ordovan::analysis
