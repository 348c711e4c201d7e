#include "analysis/conflicts.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace ordovan;
using analysis::checkConflicts;

namespace {

Party party(std::string name, std::string role, std::string kind = "person",
            std::optional<std::string> phone = std::nullopt,
            std::optional<std::string> email = std::nullopt) {
  Party p;
  p.name = std::move(name);
  p.role = std::move(role);
  p.kind = std::move(kind);
  p.phone = std::move(phone);
  p.email = std::move(email);
  return p;
}

Matter matter(std::string id, std::string no, std::vector<Party> parties) {
  Matter m;
  m.id = std::move(id);
  m.no = std::move(no);
  m.title = "Title of " + m.no;
  m.parties = std::move(parties);
  for (std::size_t i = 0; i < m.parties.size(); ++i)
    m.parties[i].id = m.id + "-p" + std::to_string(i + 1);
  return m;
}

}  // namespace

TEST(Conflicts, WorkedExample) {
  const std::vector<Party> fresh = {
      party("Ana Reyes", "client", "person", "(305) 555-0171"),
      party("Brackwater Pallet Company", "opposing business", "company"),
      party("Quillmoor Freight", "insurer (opposing)", "company"),
  };
  const std::vector<Matter> existing = {
      matter("m_a", "OV-2025-0142",
             {party("Quillmoor Freight, LLC", "client", "company"),
              party("Brackwater Pallet Co.", "opposing business", "company")}),
      matter("m_b", "OV-2026-0030", {party("Evan Kessler", "client", "person", "(305) 555-0171")}),
  };
  const auto flags = checkConflicts(fresh, "m_new", existing);
  ASSERT_EQ(flags.size(), 3u);

  EXPECT_EQ(flags[0].newParty, "Quillmoor Freight");
  EXPECT_EQ(flags[0].matchedName, "Quillmoor Freight, LLC");
  EXPECT_EQ(flags[0].basis, "company");
  EXPECT_EQ(flags[0].score, 1);
  EXPECT_TRUE(flags[0].adverse);
  EXPECT_EQ(flags[0].reason,
            "Same company after normalizing (\"Quillmoor Freight\" = \"Quillmoor Freight, LLC\"). "
            "Quillmoor Freight, LLC is the firm's client in OV-2025-0142; here they are the "
            "insurer (opposing).");
  EXPECT_EQ(flags[0].id, "m_a:quillmoor-freight:quillmoor-freight,-llc");
  EXPECT_EQ(flags[0].matterNo, "OV-2025-0142");
  EXPECT_EQ(flags[0].matterTitle, "Title of OV-2025-0142");
  EXPECT_FALSE(flags[0].resolution.has_value());

  EXPECT_EQ(flags[1].newParty, "Brackwater Pallet Company");
  EXPECT_EQ(flags[1].basis, "company");
  EXPECT_EQ(flags[1].score, 1);
  EXPECT_FALSE(flags[1].adverse);
  EXPECT_THAT(
      flags[1].reason,
      testing::EndsWith(". Brackwater Pallet Co. appears as opposing business in OV-2025-0142."));

  EXPECT_EQ(flags[2].newParty, "Ana Reyes");
  EXPECT_EQ(flags[2].matchedName, "Evan Kessler");
  EXPECT_EQ(flags[2].basis, "phone");
  EXPECT_EQ(flags[2].score, 0.95);
  EXPECT_FALSE(flags[2].adverse);
  EXPECT_EQ(flags[2].reason,
            "Same phone number (305) 555-0171 (listed for Evan Kessler). Evan Kessler appears as "
            "client in "
            "OV-2026-0030.");
}

TEST(Conflicts, NothingToCompareAgainst) {
  const std::vector<Party> fresh = {party("Ana Reyes", "client"), party("Ann Reyes", "spouse")};
  EXPECT_TRUE(checkConflicts(fresh, "m_new", {}).empty());
  // The new matter itself in the list is skipped, so its parties are never compared with each
  // other.
  EXPECT_TRUE(checkConflicts(fresh, "m_new", {matter("m_new", "OV-2026-0001", fresh)}).empty());
}

TEST(Conflicts, SidesAndRoleSentences) {
  struct Case {
    std::string newRole;
    std::string otherRole;
    bool adverse;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"spouse", "client", false, "Ann Lee appears as client in OV-2025-0001."},
      {"opposing party", "spouse", true,
       "Ann Lee is the firm's spouse in OV-2025-0001; here they are the opposing party."},
      {"client", "opposing driver", true,
       "Ann Lee is the firm's client here; in OV-2025-0001 they are the opposing driver."},
      {"child", "witness", true,
       "Ann Lee is the firm's child here; in OV-2025-0001 they are the witness."},
      {"witness", "employer", false, "Ann Lee appears as employer in OV-2025-0001."},
  };
  for (const Case& c : cases) {
    const auto flags =
        checkConflicts({party("Ann Lee", c.newRole)}, "m_new",
                       {matter("m_o", "OV-2025-0001", {party("Ann Lee", c.otherRole)})});
    ASSERT_EQ(flags.size(), 1u) << c.newRole;
    EXPECT_EQ(flags[0].adverse, c.adverse) << c.newRole;
    EXPECT_EQ(flags[0].reason,
              "Same name after normalizing (\"Ann Lee\" = \"Ann Lee\"). " + c.sentence);
  }
}

TEST(Conflicts, OneFlagPerNewPartyAndMatterAdverseFirstThenStrongest) {
  // Two matches in one matter: the adverse weaker one wins over the stronger friendly one.
  auto flags = checkConflicts(
      {party("Robert Smith", "client")}, "m_new",
      {matter("m_o", "OV-1",
              {party("Robert Smith", "client"), party("Bob Smith", "opposing party")})});
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0].matchedName, "Bob Smith");
  EXPECT_EQ(flags[0].basis, "nickname");

  // Neither adverse: the higher score; on a tie, the first found.
  flags = checkConflicts(
      {party("Robert Smith", "witness")}, "m_new",
      {matter("m_o", "OV-1", {party("Bob Smith", "witness"), party("Robert Smith", "employer")})});
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0].matchedName, "Robert Smith");
  flags = checkConflicts(
      {party("Robert Smith", "witness")}, "m_new",
      {matter("m_o", "OV-1", {party("Bob Smith", "witness"), party("Rob Smith", "employer")})});
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0].matchedName, "Bob Smith");

  // One flag per other matter, and the order puts adverse flags first across matters.
  flags = checkConflicts({party("Robert Smith", "witness")}, "m_new",
                         {matter("m_1", "OV-1", {party("Robert Smith", "witness")}),
                          matter("m_2", "OV-2", {party("Bob Smith", "client")})});
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[0].matterId, "m_2");
  EXPECT_TRUE(flags[0].adverse);
  EXPECT_EQ(flags[1].matterId, "m_1");
}

TEST(Conflicts, WhoIsComparedWithWhom) {
  struct Case {
    std::string label;
    Party fresh;
    Party other;
    std::optional<std::string> basis;  // none: no flag
  };
  const std::vector<Case> cases = {
      {"insurer of the other matter is never compared",
       party("Sunstate Mutual", "opposing business", "company"),
       party("Sunstate Mutual", "insurer (opposing)", "company"), std::nullopt},
      {"new insurer against a company client",
       party("Sunstate Mutual", "insurer (opposing)", "company"),
       party("Sunstate Mutual Inc", "client", "company"), "company"},
      {"new insurer against a company that is not the client",
       party("Sunstate Mutual", "insurer (opposing)", "company"),
       party("Sunstate Mutual", "opposing business", "company"), std::nullopt},
      {"new insurer against a person client", party("Ann Lee", "insurer (client)", "company"),
       party("Ann Lee", "client", "person"), std::nullopt},
      {"new insurer is not linked by phone",
       party("Sunstate Mutual", "insurer (opposing)", "company", "305-555-0100"),
       party("Someone Else", "client", "person", "305-555-0100"), std::nullopt},
      {"person and company are not compared by name", party("Ann Lee", "client", "person"),
       party("Ann Lee", "opposing business", "company"), std::nullopt},
      {"but phone links them", party("Ann Lee", "client", "person", "+1 (305) 555-0100"),
       party("Lee Holdings", "opposing business", "company", "305.555.0100"), "phone"},
      {"seven digits never link by phone", party("Ann Lee", "client", "person", "555-0100"),
       party("Bo Diaz", "witness", "person", "555 0100"), std::nullopt},
      {"e-mail links",
       party("Ann Lee", "client", "person", std::nullopt, "Ann.Lee+x@GoogleMail.com"),
       party("Bo Diaz", "witness", "person", std::nullopt, "annlee@gmail.com"), "email"},
      {"phone before e-mail", party("Ann Lee", "client", "person", "3055550100", "a@b.c"),
       party("Bo Diaz", "witness", "person", "13055550100", "a@b.c"), "phone"},
      {"a name match takes no phone flag", party("Ann Lee", "client", "person", "3055550100"),
       party("Ann Lee", "witness", "person", "3055550100"), "name"},
  };
  for (const Case& c : cases) {
    const auto flags = checkConflicts({c.fresh}, "m_new", {matter("m_o", "OV-1", {c.other})});
    if (!c.basis) {
      EXPECT_TRUE(flags.empty()) << c.label;
      continue;
    }
    ASSERT_EQ(flags.size(), 1u) << c.label;
    EXPECT_EQ(flags[0].basis, *c.basis) << c.label;
  }
  const auto flags = checkConflicts(
      {party("Ann Lee", "client", "person", std::nullopt, "Ann.Lee+x@GoogleMail.com")}, "m_new",
      {matter("m_o", "OV-1",
              {party("Bo Diaz", "witness", "person", std::nullopt, "annlee@gmail.com")})});
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0].score, 0.97);
  EXPECT_EQ(
      flags[0].reason,
      "Same email address annlee@gmail.com (listed for Bo Diaz). Ann Lee is the firm's client "
      "here; in OV-1 they are the witness.");
}

TEST(Conflicts, FlagIdIsLowerCaseWithSingleDashes) {
  const auto flags = checkConflicts({party("Ann  Lee", "client")}, "m_new",
                                    {matter("m_Ab", "OV-1", {party("Ann Lee", "witness")})});
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0].id, "m_ab:ann-lee:ann-lee");
}

// A workspace prepared once, then grown by the matters built since, flags exactly what a check
// against the plain list of the same matters flags.
TEST(Conflicts, PreparedIndexFlagsWhatThePlainListFlags) {
  const std::vector<Party> fresh = {
      party("Ana Reyes", "client", "person", "(305) 555-0171", "Ana.Reyes+home@googlemail.com"),
      party("Bob Smith", "opposing driver"),
      party("Brackwater Pallet Company", "opposing business", "company"),
      party("Quillmoor Freight", "insurer (opposing)", "company"),
      party("Sunstate Mutual", "insurer (client)",
            "person"),  // an insurer is compared as a company
  };
  const std::vector<Matter> existing = {
      matter("m_a", "OV-2025-0142",
             {party("Quillmoor Freight, LLC", "client", "company"),
              party("Brackwater Pallet Co.", "opposing business", "company"),
              party("Robert Smith", "client", "person")}),
      matter("m_b", "OV-2026-0030", {party("Evan Kessler", "client", "person", "+1 305 555 0171")}),
      matter("m_c", "OV-2026-0031",
             {party("Sunstate Mutual Inc", "client", "company"), party("Bob Smyth", "spouse"),
              party("Ana Reyez", "witness", "person", std::nullopt, "anareyes@gmail.com")}),
      matter("m_new", "OV-2026-0032", {party("Ana Reyes", "client")}),  // the new matter itself
  };
  const auto plain = checkConflicts(fresh, "m_new", existing);
  ASSERT_GE(plain.size(), 5u);

  analysis::ConflictIndex index = analysis::prepareConflictIndex({existing[0], existing[1]});
  index.add(existing[2]);
  index.add(existing[3]);
  EXPECT_EQ(checkConflicts(fresh, "m_new", index), plain);
}

// The rules past the spelling ones add flags with their own bases and scores, below the spelling
// ones: where a party meets one matter by both, the adverse flag is kept, then the stronger.
TEST(Conflicts, NewBasesRankBelowTheSpellingOnes) {
  const std::vector<Matter> existing = {
      matter("m1", "OV-2026-0001",
             {party("Rosalind Quiroga", "opposing party"), party("Rosalind Kiroga", "spouse")}),
      matter("m2", "OV-2026-0002", {party("Ren\u00e9e \u00c1lvarez-N\u00fa\u00f1ez", "client")}),
      matter("m3", "OV-2026-0003",
             {party("Rosalind Quiroga", "witness"), party("Rosalind Kiroga", "witness")}),
  };
  const auto flags =
      checkConflicts({party("Rosalind Kiroga", "client"), party("Renee Alvarez", "opposing party")},
                     "m_new", existing);
  std::vector<std::pair<std::string, std::string>> got;
  for (const ConflictFlag& f : flags) got.emplace_back(f.matterNo, f.basis);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"OV-2026-0003", "name"}, {"OV-2026-0002", "surname"}, {"OV-2026-0001", "sounds-like"}};
  EXPECT_EQ(got, want);
  for (const ConflictFlag& f : flags) EXPECT_TRUE(f.adverse) << f.matterNo;
  EXPECT_EQ(flags[1].reason,
            "\u00c1lvarez is one of the surnames of Ren\u00e9e \u00c1lvarez-N\u00fa\u00f1ez. "
            "Ren\u00e9e \u00c1lvarez-N\u00fa\u00f1ez is the firm's client in OV-2026-0002; here "
            "they are the opposing party.");
  EXPECT_EQ(flags[2].score, 0.8);
}

TEST(Conflicts, TheFirmsOwnNamesReachEveryComparison) {
  const std::vector<Matter> existing = {
      matter("m1", "OV-2026-0001", {party("Mar\u00eda Quiroga", "client")})};
  const std::vector<Party> fresh = {party("Nene Quiroga", "opposing party")};
  EXPECT_TRUE(checkConflicts(fresh, "m_new", existing).empty());
  const auto flags =
      checkConflicts(fresh, "m_new", existing, analysis::firmNames({"Nene = Mar\u00eda"}));
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0].basis, "nickname");
  EXPECT_TRUE(flags[0].adverse);
}
