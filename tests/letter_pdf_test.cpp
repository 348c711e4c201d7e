// The letters read back with qpdf, pdffonts and pdftotext: the firm's block, the date in the
// firm's zone, the caller, every candidate deadline as a date to verify and never as a rule of
// law, the fixed clauses whatever the firm's wording, and the engagement skeleton's blanks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "deliverables/letters.hpp"
#include "pdf_tools.hpp"
#include "records/json.hpp"
#include "support/temp_dir.hpp"

using namespace ordovan;
using deliverables::buildLetterPdf;
using deliverables::LetterKind;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Late on March 9 in Miami, already March 10 in UTC: the letter is dated the firm's day.
const char* const kNow = "2026-03-10T03:30:00.000Z";
const char* const kVerify = "this date must be verified by the lawyer you consult.";

Matter fixtureMatter(const std::string& name, const std::string& status) {
  Matter m = fromJson<Matter>(parseJson(ordovan::testing::readFile(
      std::string(ORDOVAN_SOURCE_DIR) + "/tests/fixtures/calls/" + name + ".matter.json")));
  m.status = status;
  return m;
}

Firm firm() {
  Firm f;
  f.id = "sample-harbor-vale";
  f.name = "Harbor & Vale, PLLC";
  f.state = "FL";
  f.timezone = "America/New_York";
  return f;
}

deliverables::LetterSettings settings() {
  deliverables::LetterSettings s = deliverables::defaultLetterSettings();
  s.address = "200 S. Biscayne Blvd., Suite 1200\n\n  Miami, FL 33131  ";
  s.telephone = "(305) 555-0100";
  s.website = "harborvale.example";
  s.referralService = "The Florida Bar Lawyer Referral Service, 1-800-342-8011.";
  return s;
}

struct ReadBack {
  std::string text;  // flattened
  int pages = 0;
};

ReadBack readBack(const std::string& bytes) {
  pdftest::TempPdf file(bytes);
  const pdftest::Run check = file.check();
  EXPECT_EQ(check.status, 0) << check.output;
  const auto fonts = pdftest::fontRows(file.fonts());
  EXPECT_FALSE(fonts.empty());
  for (const pdftest::FontRow& f : fonts) {
    EXPECT_THAT(f.name, ::testing::AnyOf("Times-Roman", "Times-Bold", "Times-Italic", "Helvetica"));
    EXPECT_EQ(f.type, "Type 1") << f.name;
    EXPECT_EQ(f.encoding, "WinAnsi") << f.name;
    EXPECT_EQ(f.embedded, "no") << f.name;
  }
  ReadBack r;
  const std::string raw = file.text();
  r.text = pdftest::flat(raw);
  for (char ch : raw) r.pages += ch == '\f';
  return r;
}

void expectInOrder(const std::string& text, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const std::string& p : parts) {
    const std::size_t found = text.find(p, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << p << "\nin: " << text;
    at = found + p.size();
  }
}

const std::vector<std::string> kFirmBlock = {"Harbor & Vale, PLLC",
                                             "200 S. Biscayne Blvd., Suite 1200", "Miami, FL 33131",
                                             "Telephone (305) 555-0100 · harborvale.example"};

struct NonEngagementCase {
  const char* fixture;
  const char* status;
  std::vector<std::string> expected;  // after the firm block, in reading order
};

class NonEngagementLetter : public ::testing::TestWithParam<NonEngagementCase> {};

TEST_P(NonEngagementLetter, RestatesEveryCandidateDeadlineAsADateToVerify) {
  PDFTEST_REQUIRE_TOOLS();
  const NonEngagementCase& c = GetParam();
  const Matter m = fixtureMatter(c.fixture, c.status);
  const ReadBack r =
      readBack(buildLetterPdf(LetterKind::nonEngagement, m, firm(), settings(), "Dana Vale", kNow));
  EXPECT_GE(r.pages, 1);
  EXPECT_LE(r.pages, 2);
  std::vector<std::string> parts = kFirmBlock;
  parts.insert(parts.end(), c.expected.begin(), c.expected.end());
  expectInOrder(r.text, parts);
  // Fixed clauses, whatever the call.
  for (const char* clause :
       {"Harbor & Vale, PLLC does not represent you. No attorney–client relationship exists",
        "express no opinion on the merits of your matter", "Time limits may already be running.",
        "To find a lawyer, you may contact a lawyer referral service. The Florida Bar Lawyer "
        "Referral Service, 1-800-342-8011."})
    EXPECT_THAT(r.text, HasSubstr(clause));
  // A deadline is restated only by its title and date: its rule citation and its basis (which
  // would state a period as law) stay in the matter file.
  for (const Deadline& d : m.deadlines) {
    EXPECT_THAT(r.text, Not(HasSubstr(d.rule.substr(0, 20)))) << d.id;
    EXPECT_THAT(r.text, Not(HasSubstr(d.basis.substr(0, 20)))) << d.id;
  }
  EXPECT_THAT(r.text, HasSubstr(" · Synthetic records"));
}

INSTANTIATE_TEST_SUITE_P(
    FixtureCalls, NonEngagementLetter,
    ::testing::Values(
        NonEngagementCase{
            "personal-injury",
            "declined",
            {"March 9, 2026", "Owen Tillery", "(305) 555-0112 · owen.tillery@gmail.com",
             "Re: Your call of March 9, 2026 — Harbor & Vale, PLLC does not "
             "represent you",
             "Dear Owen Tillery,", "Thank you for calling Harbor & Vale, PLLC on March 9, 2026.",
             "Time limits may already be running.",
             std::string("• Sunday, March 22, 2026 — PIP initial-treatment window "
                         "(14 days): ") +
                 kVerify,
             std::string("• Wednesday, March 8, 2028 — Negligence limitations "
                         "period (2 years): ") +
                 kVerify,
             "Sincerely,", "Dana Vale Harbor & Vale, PLLC",
             "OV-2026-0031 · Harbor & Vale, PLLC · Non-engagement letter"}},
        NonEngagementCase{"criminal",
                          "referred",
                          {"March 9, 2026", "Marcus Bell", "(954) 555-0177",
                           std::string("• Friday, March 13, 2026 — Court date the caller "
                                       "reported: ") +
                               kVerify,
                           std::string("• Saturday, June 6, 2026 — Speedy trial — misdemeanor "
                                       "(90 days): ") +
                               kVerify,
                           std::string("• Sunday, August 30, 2026 — Speedy trial — felony (175 "
                                       "days): ") +
                               kVerify,
                           "Dana Vale"}},
        // An "in" call the firm declines anyway gets the same letter.
        NonEngagementCase{"family",
                          "declined",
                          {"Tessa Marlowe",
                           std::string("• Sunday, March 22, 2026 — Answer to a family-law "
                                       "petition (20 days): ") +
                               kVerify,
                           "Dana Vale"}}),
    [](const auto& param) {
      std::string name = param.param.fixture;
      std::erase(name, '-');
      return name;
    });

TEST(NonEngagementLetterWithoutDeadlines, HasNoDeadlineList) {
  PDFTEST_REQUIRE_TOOLS();
  const Matter m = fixtureMatter("employment", "referred");
  ASSERT_TRUE(m.deadlines.empty());
  const ReadBack r =
      readBack(buildLetterPdf(LetterKind::nonEngagement, m, firm(), settings(), "Dana Vale", kNow));
  expectInOrder(r.text,
                {"Priya Raman", "Time limits may already be running.",
                 "To find a lawyer, you may contact a lawyer referral service.", "Dana Vale"});
  EXPECT_THAT(r.text, Not(HasSubstr("verified by the lawyer you consult")));
  EXPECT_THAT(r.text, Not(HasSubstr("Your call mentioned")));
  EXPECT_EQ(r.pages, 1);
}

TEST(LetterWording, TheFirmsWordingIsFilledInAndCannotRemoveTheFixedClauses) {
  PDFTEST_REQUIRE_TOOLS();
  deliverables::LetterSettings s = settings();
  s.nonEngagement.opening = "Hello {callerName}, about your call of {callDate} to {firmName}. {x}";
  s.nonEngagement.closing = "";
  s.referralService = "";
  s.address = s.telephone = s.website = "";
  s.signedBy = "Rita Harbor";
  const Matter m = fixtureMatter("personal-injury", "declined");
  // No signer named: the one the settings keep.
  const ReadBack r = readBack(buildLetterPdf(LetterKind::nonEngagement, m, firm(), s, "  ", kNow));
  expectInOrder(r.text,
                {"Harbor & Vale, PLLC March 9, 2026",
                 "Hello Owen Tillery, about your call of March 9, 2026 to Harbor & Vale, PLLC. {x}",
                 "does not represent you", "no opinion on the merits",
                 "Time limits may already be running.", kVerify,
                 "To find a lawyer, you may contact a lawyer referral service. Rita Harbor "
                 "Harbor & Vale, PLLC"});
  EXPECT_THAT(r.text, Not(HasSubstr("Telephone")));
}

TEST(EngagementLetter, SetsOutScopeNextStepAndTheBlanksToFill) {
  PDFTEST_REQUIRE_TOOLS();
  const Matter m = fixtureMatter("personal-injury", "new");
  ASSERT_EQ(m.qualification.decision, "in");
  const ReadBack r =
      readBack(buildLetterPdf(LetterKind::engagement, m, firm(), settings(), "Dana Vale", kNow));
  EXPECT_LE(r.pages, 2);
  std::vector<std::string> parts = kFirmBlock;
  for (const char* p :
       {"March 9, 2026", "Owen Tillery",
        "Re: Engagement of Harbor & Vale, PLLC — personal injury matter", "Dear Owen Tillery,",
        "Scope of the representation",
        "The firm will represent you in the personal injury matter you described on your call of "
        "March 9, 2026: commercial truck collision, Golden Glades exit in Miami (March 8, 2026).",
        "What the firm will do next",
        "Review 1 possible conflict, then call Owen Tillery back at (305) 555-0112. By Tuesday, "
        "March 10, 2026.",
        "Fees and costs", "Fee arrangement: [to be completed by the firm]",
        "Costs and expenses: [to be completed by the firm]", "Signatures",
        "For Harbor & Vale, PLLC", "Signature:", "Dana Vale", "Agreed and accepted by the client",
        "Signature:", "Owen Tillery", "OV-2026-0031 · Harbor & Vale, PLLC · Engagement letter"})
    parts.emplace_back(p);
  expectInOrder(r.text, parts);
  EXPECT_THAT(r.text, Not(HasSubstr("does not represent you")));
}

TEST(Letters, AnUnknownFirmZoneFailsTheLetter) {
  Firm f = firm();
  f.timezone = "Mars/Olympus";
  const Matter m = fixtureMatter("family", "new");
  EXPECT_THROW(buildLetterPdf(LetterKind::engagement, m, f, settings(), "Dana Vale", kNow),
               std::runtime_error);
}

TEST(Letters, PlaceholdersAreFilledInOnePass) {
  const deliverables::LetterPlaceholders v{"Ana {firmName}", "June 1, 2026", "Vale LLP"};
  const struct {
    const char* text;
    const char* filled;
  } cases[] = {
      {"{callerName} / {callDate} / {firmName}", "Ana {firmName} / June 1, 2026 / Vale LLP"},
      {"{callername} {unknown} { firmName} {", "{callername} {unknown} { firmName} {"},
      {"{{firmName}}", "{Vale LLP}"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(deliverables::fillPlaceholders(c.text, v), c.filled);
}

TEST(Letters, TheCallerIsNamedFromTheCallElseTheClientPartyElseCaller) {
  Matter m;
  EXPECT_EQ(deliverables::callerNameOf(m), "Caller");
  m.parties = {{"Iris Kessler", "adverse", "person", {}, {}, {}, {}, "p1"},
               {"Ana Reyes", "client", "person", {}, {}, {}, {}, "p2"}};
  EXPECT_EQ(deliverables::callerNameOf(m), "Ana Reyes");
  m.facts.clientName = "Ana M. Reyes";
  EXPECT_EQ(deliverables::callerNameOf(m), "Ana M. Reyes");
}

TEST(Letters, FileNamesSitBesideTheMattersBundle) {
  Matter m;
  m.no = "OV-2026-0031";
  m.title = "Tillery / Kessler — truck collision";
  EXPECT_EQ(deliverables::letterFileName(LetterKind::nonEngagement, m),
            "OV-2026-0031 Tillery _ Kessler — non-engagement letter.pdf");
  EXPECT_EQ(deliverables::letterFileName(LetterKind::engagement, m),
            "OV-2026-0031 Tillery _ Kessler — engagement letter.pdf");
  EXPECT_EQ(deliverables::parseLetterKind("engagement"), LetterKind::engagement);
  EXPECT_EQ(deliverables::parseLetterKind("Engagement"), std::nullopt);
}

}  // namespace
