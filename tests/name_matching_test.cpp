#include "analysis/name_matching.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace ordovan::analysis;
using testing::ElementsAre;

namespace {

struct Expect {
  std::string a;
  std::string b;
  std::optional<std::string> basis;  // none: no match
  double score = 0;
};

void expectMatches(const std::vector<Expect>& cases,
                   std::optional<NameMatch> (*match)(std::string_view, std::string_view)) {
  for (const Expect& c : cases) {
    const auto m = match(c.a, c.b);
    if (!c.basis) {
      EXPECT_FALSE(m.has_value()) << c.a << " / " << c.b << " matched as " << m->basis << " "
                                  << m->score;
      continue;
    }
    ASSERT_TRUE(m.has_value()) << c.a << " / " << c.b;
    EXPECT_EQ(m->basis, *c.basis) << c.a << " / " << c.b;
    EXPECT_DOUBLE_EQ(m->score, c.score) << c.a << " / " << c.b;
  }
}

}  // namespace

TEST(NameTokens, FoldsAccentsCompatibilityFormsAndSeparators) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"Jos\xC3\xA9 P\xC3\xA9rez", {"jose", "perez"}},
      {"O'Brien", {"o", "brien"}},
      {"Mary-Kate  Olsen\t", {"mary", "kate", "olsen"}},
      {"Smith&Wesson", {"smith", "and", "wesson"}},
      {"\xEF\xBC\xA1\xEF\xBD\x82\xEF\xBD\x83 \xEF\xAC\x81ne",
       {"abc", "fine"}},                                 // fullwidth, fi ligature
      {"Z\xC3\xBC\xC3\x9F", {"zu"}},                     // ß has no decomposition: a separator
      {"\xCE\x9C\xCE\xB1\xCF\x81\xCE\xAF\xCE\xB1", {}},  // Greek only: nothing
      {"Ann\xC2\xA0Lee\xE2\x80\x83"
       "Jr.",
       {"ann", "lee", "jr"}},
      {"bad\xFFname", {"bad", "name"}},
      {"", {}},
  };
  for (const auto& [in, tokens] : cases) EXPECT_EQ(nameTokens(in), tokens) << in;
  EXPECT_THAT(personTokens("Dr. Martin Luther King Jr."), ElementsAre("martin", "luther", "king"));
  EXPECT_THAT(personTokens("Sgt. Pepper III, Esq"), ElementsAre("pepper"));
}

TEST(NameTokens, NicknameLookupGivesSharedFormsToTheFirstRow) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"rob", "robert"},   {"willie", "william"}, {"rick", "richard"},      {"ricky", "richard"},
      {"jon", "john"},     {"johnny", "john"},    {"chris", "christopher"}, {"tony", "anthony"},
      {"steve", "steven"}, {"alex", "alexander"}, {"sam", "samuel"},        {"jerry", "gerald"},
      {"pat", "patrick"},  {"kate", "katherine"}, {"jonathan", "jonathan"}, {"stephen", "stephen"},
      {"pepe", "jose"},    {"zed", "zed"},
  };
  for (const auto& [token, given] : cases) EXPECT_EQ(canonicalGivenName(token), given) << token;
  EXPECT_EQ(nicknames().size(), 56u);
  EXPECT_EQ(honorifics().size(), 14u);
  EXPECT_EQ(nameSuffixes().size(), 8u);
}

TEST(NameKeys, CompanyKeys) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Quillmoor Freight, LLC", "quillmoor freight"},
      {"Quillmoor Freight L.L.C.", "quillmoor freight"},
      {"Quillmoor Freight l l c", "quillmoor freight"},
      {"The Home Depot", "home depot"},
      {"Home Depot USA", "home depot"},
      {"Pemberlane Grocers, Inc.", "pemberlane grocers"},
      {"Incredible Foods", "redible foods"},  // the abbreviation pattern also eats word starts
      {"Sunshine Trucking Services of Florida", "sunshine trucking florida"},
      {"Smith & Jones P.A.", "smith jones p a"},
      {"The Company", ""},
      {"\xD0\x90\xD0\xBB\xD1\x8C\xD1\x84\xD0\xB0", ""},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(companyKey(name), key) << name;
}

TEST(NameKeys, PhoneAndEmailKeys) {
  const std::vector<std::pair<std::string, std::string>> phones = {
      {"+1 (305) 555-0100", "3055550100"},
      {"305.555.0100", "3055550100"},
      {"555-0100", "5550100"},
      {"2 305 555 0100", "23055550100"},
      {"1-305-555-01000", "130555501000"},
      {"ext. none", ""},
  };
  for (const auto& [in, key] : phones) EXPECT_EQ(phoneKey(in), key) << in;
  EXPECT_EQ(phoneKey(std::optional<std::string>()), "");

  const std::vector<std::pair<std::string, std::string>> emails = {
      {"  Ann.Lee+Work@Example.COM ", "ann.lee@example.com"},
      {"ann.lee+x@gmail.com", "annlee@gmail.com"},
      {"A.N.N.Lee@GoogleMail.com", "annlee@gmail.com"},
      {"ann.lee@gmail.com.evil.example", "ann.lee@gmail.com.evil.example"},
      {"ann@b@c", "ann@b"},
      {"no at sign.", "no at sign."},
      {"+tag@gmail.com", "@gmail.com"},
  };
  for (const auto& [in, key] : emails) EXPECT_EQ(emailKey(in), key) << in;
}

TEST(Similarity, JaroWinklerReferenceValues) {
  EXPECT_NEAR(similarity("martha", "marhta"), 0.9611111111, 1e-9);
  EXPECT_NEAR(similarity("dwayne", "duane"), 0.84, 1e-12);
  EXPECT_NEAR(similarity("dixon", "dicksonx"), 0.8133333333, 1e-9);
  EXPECT_EQ(similarity("", ""), 1);
  EXPECT_EQ(similarity("abc", ""), 0);
  EXPECT_EQ(similarity("abc", "xyz"), 0);
  // One-character texts have a window of zero: only the same position can match.
  EXPECT_EQ(similarity("a", "b"), 0);
  EXPECT_NEAR(similarity("ab", "ba"), 0, 1e-12);
  // Code points, not bytes: é against e is one differing character of four.
  EXPECT_NEAR(similarity("jos\xC3\xA9", "jose"), similarity("josx", "jose"), 1e-12);
  // Symmetric for these names, and never above 1 with the prefix bonus.
  EXPECT_DOUBLE_EQ(similarity("gonzalez", "gonzales"), similarity("gonzales", "gonzalez"));
  EXPECT_LE(similarity("abcdefgh", "abcdefgx"), 1.0);
}

TEST(MatchPerson, RulesInOrder) {
  expectMatches(
      {
          {"Robert Smith", "Bob Smith", "nickname", 0.92},
          {"Dr. Maria Lopez", "maria lopez", "name", 1},
          {"Jos\xC3\xA9 P\xC3\xA9rez", "Jose Perez", "name", 1},
          {"Ann Marie Smith", "Ann Smith", "name", 0.97},
          {"Lee Ann", "Ann Lee", "name", 0.9},
          {"Steve Rogers", "Steven Rogers", "nickname", 0.92},
          {"Steve Rogers", "Stephen Rogers", "fuzzy", 0.96},
          {"Jon Baker", "John Baker", "nickname", 0.92},
          // Jon is not Jonathan in the first table, but both are forms of Jonathan in the wider
          // one.
          {"Jonathan Baker", "Jon Baker", "nickname", 0.92},
          {"Katherine Mills", "Catherine Mills", "fuzzy", 0.97},
          {"Maria Gonzalez", "Maria Gonzales", "fuzzy", 0.97},
          {"Smith", "John Smith", std::nullopt},
          {"Smith", "smith", "name", 1},
          {"Mr. Jr.", "Mr. Jr.", std::nullopt},  // nothing left after honorifics and suffixes
          {"\xCE\x9C\xCE\xB1\xCF\x81\xCE\xAF\xCE\xB1", "\xCE\x9C\xCE\xB1\xCF\x81\xCE\xAF\xCE\xB1",
           std::nullopt},
          {"Ann B Lee", "Lee Ann", std::nullopt},      // swapping needs exactly two tokens each
          {"John Smith", "Jane Smith", std::nullopt},  // JN and JN: too short to say
          {"Joan Smith", "June Smyth", std::nullopt},
          {"Maria Lopez", "Mario Lopez", "fuzzy", 0.97},
          {"Rob Stone", "Roberto Stone", "fuzzy", 0.99},  // rob belongs to robert, not roberto
      },
      &matchPerson);
}

TEST(MatchPerson, ExplanationTexts) {
  EXPECT_EQ(matchPerson("Robert Smith", "Bob Smith")->why,
            "\"Robert\" and \"Bob\" are the same given name; same surname");
  EXPECT_EQ(matchPerson("Dr. Maria Lopez", "maria lopez")->why,
            "Same name after normalizing (\"Dr. Maria Lopez\" = \"maria lopez\")");
  EXPECT_EQ(matchPerson("Ann Marie Smith", "Ann Smith")->why,
            "Same first and last name (\"Ann Marie Smith\" / \"Ann Smith\")");
  EXPECT_EQ(matchPerson("Lee Ann", "Ann Lee")->why, "Same name with first and last swapped");
  EXPECT_EQ(
      matchPerson("Katherine Mills", "Catherine Mills")->why,
      "Spelling is 97% similar (\"Katherine Mills\" / \"Catherine Mills\") \xE2\x80\x94 check it "
      "is not the same person");
  // The nickname text names the normalised tokens, not the names as written.
  EXPECT_EQ(matchPerson("Mr. BOB O'Neil", "robert o'neil")->why,
            "\"Bob\" and \"Robert\" are the same given name; same surname");
}

TEST(MatchCompany, RulesAndTexts) {
  expectMatches(
      {
          {"Quillmoor Freight, LLC", "Quillmoor Freight L.L.C.", "company", 1},
          {"The Home Depot", "Home Depot USA", "company", 1},
          {"Pemberlane Grocers, Inc.", "Pemberlane Grocer", "company", 0.99},
          {"Sunshine Trucking", "Sunshine Trucking Services of Florida", "company", 0.85},
          {"Abc Co", "Abc", "company", 1},
          {"Abc", "Abc Trucking", std::nullopt},  // containment needs five characters
          {"Acme", "Acme Trucking", std::nullopt},
          {"Acmes", "Acmes Trucking Florida", "company", 0.85},
          {"The Company", "The Company", std::nullopt},
          {"Sunshine Trucking", "Moonlight Bakery", std::nullopt},
      },
      &matchCompany);
  EXPECT_EQ(matchCompany("Pemberlane Grocers, Inc.", "Pemberlane Grocer")->why,
            "Company names are 99% similar (\"Pemberlane Grocers, Inc.\" / \"Pemberlane Grocer\")");
  EXPECT_EQ(matchCompany("The Home Depot", "Home Depot USA")->why,
            "Same company after normalizing (\"The Home Depot\" = \"Home Depot USA\")");
  EXPECT_EQ(
      matchCompany("Sunshine Trucking", "Sunshine Trucking Services of Florida")->why,
      "One company name contains the other (\"Sunshine Trucking\" / \"Sunshine Trucking Services "
      "of Florida\")");
}

// Every pair of forms that the first table makes one given name still matches as before, with
// the same basis, score and words: the public table only adds matches.
TEST(MatchPerson, EveryPairOfTheFirstTableMatchesAsBefore) {
  std::vector<std::string_view> forms;
  for (const NicknameRow& row : nicknames()) {
    forms.push_back(row.given);
    for (std::string_view f : row.forms) forms.push_back(f);
  }
  for (std::string_view a : forms) {
    for (std::string_view b : forms) {
      if (a == b || canonicalGivenName(a) != canonicalGivenName(b)) continue;
      const std::string A(a), B(b);
      const auto m = matchPerson(A + " Quiroga", B + " Quiroga");
      ASSERT_TRUE(m.has_value()) << a << " / " << b;
      std::string upperA = A, upperB = B;
      upperA[0] = static_cast<char>(upperA[0] - 'a' + 'A');
      upperB[0] = static_cast<char>(upperB[0] - 'a' + 'A');
      EXPECT_EQ(*m, (NameMatch{"nickname", 0.92,
                               "\"" + upperA + "\" and \"" + upperB +
                                   "\" are the same given name; same surname"}))
          << a << " / " << b;
    }
  }
}

TEST(MatchPerson, ThePublicTableJoinsFormsOfOneGivenNameEitherWay) {
  const std::vector<std::pair<std::string, std::string>> same = {
      {"dave", "david"},   {"jake", "jacob"},    {"hank", "henry"},   {"cindy", "cynthia"},
      {"sam", "samantha"}, {"liz", "elizabeth"}, {"liz", "beth"},     {"peggy", "margaret"},
      {"jon", "jonathan"}, {"billy", "will"},    {"bill", "william"}, {"memo", "willie"},
      {"beto", "rob"},     {"jonathan", "jon"},
  };
  for (const auto& [a, b] : same) {
    EXPECT_TRUE(sameGivenName(a, b)) << a << " / " << b;
    EXPECT_TRUE(sameGivenName(b, a)) << b << " / " << a;
  }
  for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
           {"john", "jane"}, {"mark", "michael"}, {"", "bob"}, {"zebulon", "zeb"}, {"x", "y"}})
    EXPECT_FALSE(sameGivenName(a, b)) << a << " / " << b;
}

TEST(MatchPerson, TheNewRulesExplainThemselves) {
  EXPECT_EQ(matchPerson("Renee Alvarez", "Ren\u00e9e \u00c1lvarez-N\u00fa\u00f1ez"),
            (NameMatch{"surname", kSurnameScore,
                       "\u00c1lvarez is one of the surnames of Ren\u00e9e "
                       "\u00c1lvarez-N\u00fa\u00f1ez"}));
  // The two-part surname is named, whichever side carries it.
  EXPECT_EQ(matchPerson("Ren\u00e9e \u00c1lvarez N\u00fa\u00f1ez", "Renee Alvarez")->why,
            "\u00c1lvarez is one of the surnames of Ren\u00e9e \u00c1lvarez N\u00fa\u00f1ez");
  EXPECT_EQ(matchPerson("Rosalind Kiroga", "Rosalind Quiroga"),
            (NameMatch{"sounds-like", kSoundsLikeScore,
                       "Names sound alike (\"Rosalind Kiroga\" / \"Rosalind Quiroga\") \u2014 "
                       "check it is not the same person"}));
  EXPECT_EQ(matchPerson("Dave Hartley", "David Hartley")->why,
            "\"Dave\" and \"David\" are the same given name; same surname");
  // Below every spelling rule, so that a stronger flag is shown first.
  EXPECT_LT(kSoundsLikeScore, 0.85);
  EXPECT_LT(kSurnameScore, 0.9);
  EXPECT_LT(kSoundsLikeScore, kSurnameScore);
}

TEST(MatchPerson, TheIssuesPairs) {
  expectMatches(
      {
          {"Rosalind Kiroga", "Rosalind Quiroga", "sounds-like", 0.8},
          {"Ana Stevens", "Ana Stephens", "sounds-like", 0.8},
          {"Ana Jonson", "Ana Johnson", "fuzzy", 0.98},
          {"Ana Gonzales", "Ana Gonz\u00e1lez", "fuzzy", 0.97},
          {"Ana Smyth", "Ana Smith", "sounds-like", 0.8},
          {"Ana Tomson", "Ana Thompson", "sounds-like", 0.8},
          {"Jon Smith", "Ronjon Arrowsmith", std::nullopt},
          {"Renee Alvarez", "Ren\u00e9e \u00c1lvarez-N\u00fa\u00f1ez", "surname", 0.88},
          {"Renee Nunez", "Ren\u00e9e \u00c1lvarez-N\u00fa\u00f1ez", "name", 0.97},
      },
      &matchPerson);
}

// Records from elsewhere can hold anything: a "name" of thousands of letters, of punctuation
// only, or of particles only gives an answer, not a hang.
TEST(MatchPerson, HostileNamesGiveAnAnswer) {
  const std::string longA = "Ann " + std::string(5000, 'a');
  const std::string longE = "Ann " + std::string(5000, 'e');
  EXPECT_FALSE(matchPerson(longA, longE).has_value());
  EXPECT_EQ(matchPerson(longA, longA)->basis, "name");
  EXPECT_FALSE(matchPerson("- - -", "' ' '").has_value());
  EXPECT_FALSE(matchPerson("de la", "del los").has_value());
  EXPECT_TRUE(surnameParts("de la").empty());
  EXPECT_TRUE(surnameParts("Ana ---").empty());
  std::string hyphens = "Ana ";
  for (int i = 0; i < 2000; ++i) hyphens += "Ruiz-";
  EXPECT_EQ(surnameParts(hyphens).size(), 4u);
}

// "Names the firm treats as the same": each line a group of given names, joined by "=", commas
// or slashes; a name's first word counts, accents and case folded.
TEST(FirmNames, LinesBecomeGroupsOfGivenNames) {
  const FirmNames firm = firmNames({"Nene = Mar\u00eda", " Tito, Roberto / Bobby ", "Solo",
                                    "= =", "Cuca = Mar\u00eda Jos\u00e9", "Nene = nene"});
  ASSERT_EQ(firm.groups.size(), 3u);
  EXPECT_EQ(firm.groups[0], (std::vector<std::string>{"nene", "maria"}));
  EXPECT_EQ(firm.groups[1], (std::vector<std::string>{"tito", "roberto", "bobby"}));
  EXPECT_EQ(firm.groups[2], (std::vector<std::string>{"cuca", "maria"}));
  EXPECT_TRUE(firmNames({}).empty());
}

TEST(FirmNames, JoinGivenNamesForEveryNewRuleAndOnlyThere) {
  const FirmNames firm = firmNames({"Nene = Mar\u00eda", "Tito = Roberto"});
  const auto match = [&](std::string_view a, std::string_view b) {
    return matchPerson(a, preparePerson(a, firm), b, preparePerson(b));
  };
  EXPECT_EQ(match("Nene Quiroga", "Mar\u00eda Quiroga"),
            (NameMatch{"nickname", 0.92,
                       "\"Nene\" and \"Maria\" are the same given name to the firm; same "
                       "surname"}));
  // Either way round, and with the firm's names on the stored side's given name.
  EXPECT_EQ(matchPerson("Mar\u00eda Quiroga", preparePerson("Mar\u00eda Quiroga", firm),
                        "Nene Quiroga", preparePerson("Nene Quiroga"))
                ->basis,
            "nickname");
  EXPECT_EQ(match("Tito Kiroga", "Roberto Quiroga")->basis, "sounds-like");
  EXPECT_EQ(match("Tito Alvarez", "Roberto \u00c1lvarez-N\u00fa\u00f1ez")->basis, "surname");
  // Without the firm's list these are strangers; a name it does not hold is untouched.
  EXPECT_FALSE(matchPerson("Nene Quiroga", "Mar\u00eda Quiroga").has_value());
  EXPECT_FALSE(match("Nene Quiroga", "Rosa Quiroga").has_value());
  // Today's rules come first: the firm's list never changes what they give.
  EXPECT_EQ(match("Mar\u00eda Quiroga", "Maria Quiroga")->basis, "name");
}
