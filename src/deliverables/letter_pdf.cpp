// The letters' pages: the firm's letterhead, the date and the caller, the firm's own wording
// around clauses it cannot remove, and the signature. The non-engagement clauses restate every
// candidate deadline only as a date to verify: a letter never states a limitation period as law,
// so no rule, period or basis of a deadline is printed.
#include <array>
#include <string>
#include <vector>

#include "deliverables/letters.hpp"
#include "deliverables/pdf_composer.hpp"
#include "records/tables.hpp"
#include "text/calendar.hpp"
#include "text/utf8.hpp"

namespace ordovan::deliverables {
namespace {

using pdf::Font;
using pdf::ParagraphOptions;
namespace color = pdf::color;

// A little smaller than the matter file's text, so that a letter with a few deadlines keeps to
// one page.
constexpr double kSize = 11;
constexpr double kLead = 15;
const ParagraphOptions kBody{.size = kSize, .lead = kLead, .gap = 7};
const ParagraphOptions kLine{.size = kSize, .lead = kLead, .gap = 0};
const ParagraphOptions kItem{.size = kSize, .lead = kLead, .indent = 12, .gap = 3};
const ParagraphOptions kContact{.font = Font::Sans, .size = 9.5, .color = color::kMuted, .gap = 0};

constexpr std::string_view kVerify = "this date must be verified by the lawyer you consult";
constexpr std::string_view kToComplete = "[to be completed by the firm]";

// The text's lines with blanks at both ends removed and empty lines dropped.
std::vector<std::string> nonEmptyLines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text::trim(text.substr(start, end - start));
    if (!line.empty()) out.emplace_back(line);
    start = end + 1;
  }
  return out;
}

// Paragraphs are set apart by a blank line; a single line feed stays a line break inside one.
std::vector<std::string> paragraphsOf(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text::trimEnd(text.substr(start, end - start));
    if (text::trim(line).empty()) {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else {
      if (!current.empty()) current += '\n';
      current.append(line);
    }
    start = end + 1;
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

std::string lowerFirst(std::string_view label) {
  std::string out(label);
  if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z')
    out[0] = static_cast<char>(out[0] - 'A' + 'a');
  return out;
}

// What every letter shares: who writes, to whom, when, and the values of the placeholders.
struct Letter {
  const Matter& matter;
  const Firm& firm;
  const LetterSettings& settings;
  std::string signer;
  std::string date;  // long date of the day of writing in the firm's zone
  LetterPlaceholders values;

  std::string filled(std::string_view text) const { return fillPlaceholders(text, values); }
};

Letter letterFor(const Matter& m, const Firm& firm, const LetterSettings& settings,
                 std::string_view signer, std::string_view now) {
  const text::TimeZone zone(firm.timezone);
  // The call's own day where the firm is; a matter without a call (entered by the firm) has the
  // day it was opened.
  const std::string callInstant = m.intakes.empty() ? m.createdAt : m.intakes.front().startedAt;
  Letter l{
      m,
      firm,
      settings,
      std::string(text::trim(signer)),
      text::longDate(zone.place(now).date),
      LetterPlaceholders{callerNameOf(m), text::longDate(zone.place(callInstant).date), firm.name}};
  if (l.signer.empty()) l.signer = settings.signedBy.empty() ? "Attorney" : settings.signedBy;
  return l;
}

void letterhead(pdf::Composer& c, const Letter& l) {
  pdf::paragraph(c, l.firm.name, {.font = Font::SerifBold, .size = 18, .lead = 22, .gap = 2});
  std::vector<std::string> contact = nonEmptyLines(l.settings.address);
  std::string reach;
  if (!text::trim(l.settings.telephone).empty())
    reach.append("Telephone ").append(text::trim(l.settings.telephone));
  if (!text::trim(l.settings.website).empty())
    reach.append(reach.empty() ? "" : " · ").append(text::trim(l.settings.website));
  if (!reach.empty()) contact.push_back(reach);
  for (const std::string& line : contact) pdf::paragraph(c, line, kContact);
  c.y -= 8;
  c.page().line(
      pdf::LineOp{pdf::kMargin, c.y, pdf::kPageWidth - pdf::kMargin, c.y, 0.8, color::kAccent});
  c.y -= 22;
}

// The date, then the caller's name and the means of reaching them that the call gave.
void addressBlock(pdf::Composer& c, const Letter& l, std::string_view subject) {
  pdf::paragraph(c, l.date, {.size = kSize, .lead = kLead, .gap = 8});
  pdf::paragraph(c, l.values.callerName, kLine);
  const Facts& f = l.matter.facts;
  std::string reach;
  for (const auto* held : {&f.phone, &f.email})
    if (*held) reach.append(reach.empty() ? "" : " · ").append(**held);
  if (!reach.empty()) pdf::paragraph(c, reach, kLine);
  c.y -= 10;
  pdf::paragraph(c, subject, {.font = Font::SerifBold, .size = kSize, .lead = kLead, .gap = 8});
}

// The room the signature takes: the space for a hand signature and the signer's two lines.
constexpr double kSignatureHeight = 28 + 2 * kLead;

// With `keepWithSignature`, the last paragraph (the complimentary close) moves to a new page
// together with the signature rather than leave it alone there.
void wording(pdf::Composer& c, const Letter& l, std::string_view text,
             bool keepWithSignature = false) {
  const std::vector<std::string> paragraphs = paragraphsOf(text);
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const std::string filled = l.filled(paragraphs[i]);
    if (keepWithSignature && i + 1 == paragraphs.size()) {
      const auto lines = pdf::wrapLines(filled, Font::Serif, kSize, pdf::kColumnWidth).size();
      pdf::ensureRoom(c, static_cast<double>(lines) * kLead + kBody.gap + kSignatureHeight);
    }
    pdf::paragraph(c, filled, kBody);
  }
}

void signature(pdf::Composer& c, const Letter& l) {
  pdf::ensureRoom(c, kSignatureHeight);
  c.y -= 28;
  pdf::paragraph(c, l.signer, kLine);
  pdf::paragraph(c, l.firm.name, kLine);
}

// The clauses no wording of the firm's can remove, in the order they are printed; the deadline
// list follows the third when the call raised any.
constexpr std::array<std::string_view, 3> kFixedClauses{{
    "{firmName} does not represent you. No attorney–client relationship exists between you and "
    "the firm: your call did not create one, and the firm will take no action on your behalf.",
    "We have not investigated the facts you described and express no opinion on the merits of "
    "your matter; our decision is not a judgment about whether you have a claim or a defense.",
    "Time limits may already be running. The law sets deadlines for bringing a claim and for "
    "answering legal papers; once one passes, you may lose your rights for good. Speak with "
    "another lawyer promptly.",
}};

void nonEngagementClauses(pdf::Composer& c, const Letter& l) {
  for (const std::string_view clause : kFixedClauses) pdf::paragraph(c, l.filled(clause), kBody);
  if (!l.matter.deadlines.empty()) {
    pdf::paragraph(c,
                   "Your call mentioned the dates below. Each is a candidate date only, not a "
                   "statement of the deadline that applies to you, which may differ and may be "
                   "earlier:",
                   kBody);
    for (const Deadline& d : l.matter.deadlines) {
      std::string item = "• ";
      item.append(text::longDateWithWeekday(d.due))
          .append(" — ")
          .append(d.title)
          .append(": ")
          .append(kVerify)
          .append(".");
      pdf::paragraph(c, item, kItem);
    }
    c.y -= 4;
  }
  std::string referral = "To find a lawyer, you may contact a lawyer referral service.";
  if (const std::string given = l.filled(text::trim(l.settings.referralService)); !given.empty())
    referral.append(" ").append(given);
  pdf::paragraph(c, referral, kBody);
}

// "commercial truck collision, Golden Glades exit in Miami": the title after its caller's name,
// which the analysis writes as the incident in a few words.
std::string incidentOf(const Matter& m) {
  static constexpr std::string_view kDash = " \u2014 ";
  const std::size_t at = m.title.find(kDash);
  std::string out = at == std::string::npos ? std::string() : m.title.substr(at + kDash.size());
  if (out.empty() && m.facts.incidentType) out = lowerFirst(*m.facts.incidentType);
  if (out.empty()) out = "the matter you described";
  for (const DateMention& d : m.dates) {
    if (d.kind == "incident") {
      out.append(" (").append(text::longDate(d.date)).append(")");
      break;
    }
  }
  return out;
}

void engagementBody(pdf::Composer& c, const Letter& l) {
  const Matter& m = l.matter;
  const std::string area = lowerFirst(areaLabel(m.area).empty() ? "other" : areaLabel(m.area));
  pdf::heading(c, "Scope of the representation");
  pdf::paragraph(c,
                 "The firm will represent you in the " + area +
                     " matter you described on your "
                     "call of " +
                     l.values.callDate + ": " + incidentOf(m) + ".",
                 kBody);
  pdf::paragraph(c,
                 "The representation does not extend to any other matter, to an appeal or to any "
                 "related proceeding unless the firm and you agree to it in writing.",
                 kBody);
  pdf::heading(c, "What the firm will do next");
  std::string next = m.nextAction.text;
  if (!m.nextAction.due.empty())
    next.append(" By ").append(text::longDateWithWeekday(m.nextAction.due)).append(".");
  pdf::paragraph(c, next, kBody);
  pdf::heading(c, "Fees and costs");
  for (const char* line : {"Fee arrangement: ", "Costs and expenses: ", "Retainer or deposit: ",
                           "Billing and payment: "})
    pdf::paragraph(c, std::string(line).append(kToComplete), kItem);
  c.y -= 8;
}

void engagementSignatures(pdf::Composer& c, const Letter& l) {
  pdf::ensureRoom(c, 150);
  pdf::heading(c, "Signatures");
  constexpr std::string_view kRule = "______________________________";
  const auto block = [&](std::string_view who, const std::string& name) {
    pdf::paragraph(c, std::string(who),
                   {.font = Font::SerifBold, .size = kSize, .lead = kLead, .gap = 14});
    pdf::paragraph(c, std::string("Signature: ").append(kRule).append("   Date: ______________"),
                   kLine);
    pdf::paragraph(c, name, {.size = kSize, .lead = kLead, .gap = 14});
  };
  block("For " + l.firm.name, l.signer);
  block("Agreed and accepted by the client", l.values.callerName);
}

}  // namespace

std::string buildLetterPdf(LetterKind kind, const Matter& m, const Firm& firm,
                           const LetterSettings& settings, std::string_view signer,
                           std::string_view now) {
  const Letter l = letterFor(m, firm, settings, signer, now);
  const std::string title(letterKindTitle(kind));
  pdf::Composer c = pdf::createComposer(m.no + " · " + firm.name + " · " + title, m.synthetic,
                                        m.no + " — " + title, now);
  letterhead(c, l);
  const LetterWording& words = wordingOf(settings, kind);
  if (kind == LetterKind::nonEngagement) {
    addressBlock(
        c, l,
        "Re: Your call of " + l.values.callDate + " — " + firm.name + " does not represent you");
    wording(c, l, words.opening);
    nonEngagementClauses(c, l);
    wording(c, l, words.closing, true);
    signature(c, l);
  } else {
    addressBlock(c, l,
                 "Re: Engagement of " + firm.name + " — " +
                     lowerFirst(areaLabel(m.area).empty() ? "other" : areaLabel(m.area)) +
                     " matter");
    wording(c, l, words.opening);
    engagementBody(c, l);
    wording(c, l, words.closing);
    engagementSignatures(c, l);
  }
  return pdf::finish(c);
}

}  // namespace ordovan::deliverables
