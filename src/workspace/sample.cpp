/*
 * Builds a fixed, made-up law firm and its matters entirely from constants in the code, with no
 * store, network or clock involved. A static table holds one row per matter; sampleMatters walks
 * it in order and passes each row to sampleMatter, which fills in the derived parts: ids, client
 * name, qualification, next action and opening timeline entry. The firm and its matters are tied
 * together by one shared firm id, and both carry the synthetic flag. Since ids come from the
 * matter numbers alone, every call yields the same records.
 */
#include "workspace/sample.hpp"

#include <cctype>

namespace ordovan::workspace {
namespace {

constexpr const char* kSampleFirmId = "sample-harbor-vale";

// The optional arguments run phone, note, email, which is not the order of the assignments below.
// A party with an email but no note must pass std::nullopt in the note's place, as Rosalind
// Quiroga's entry does.
Party party(std::string name, std::string role, std::string kind,
            std::optional<std::string> phone = std::nullopt,
            std::optional<std::string> note = std::nullopt,
            std::optional<std::string> email = std::nullopt) {
  Party p;
  p.name = std::move(name);
  p.role = std::move(role);
  p.kind = std::move(kind);
  p.phone = std::move(phone);
  p.email = std::move(email);
  p.note = std::move(note);
  return p;
}

// The pointers are not owned, so they must refer to text that outlives the row, as the string
// literals in the table do. createdAt is a full UTC instant, while nextDue is a plain date.
struct SampleRow {
  const char* no;
  const char* title;
  const char* area;
  const char* createdAt;
  const char* status;
  const char* summary;
  std::vector<Party> parties;
  const char* nextText;
  const char* nextDue;
};

const std::vector<SampleRow>& sampleRows() {
  // Built once, on the first call, and shared by reference afterwards; being const, it can be read
  // by several callers at once.
  static const std::vector<SampleRow> rows = {
      {"OV-2025-0142",
       "Quillmoor Freight — supplier contract dispute",
       "other",
       "2025-11-04T15:20:00.000Z",
       "engaged",
       "The firm represents Quillmoor Freight, LLC in a contract dispute with a pallet supplier "
       "over late deliveries at the Port of Miami.",
       {party("Quillmoor Freight, LLC", "client", "company", "(305) 555-0100"),
        party("Brackwater Pallet Co.", "opposing business", "company"),
        party("Wendell Crane", "other", "person", std::nullopt, "Quillmoor operations manager")},
       "Serve the second set of interrogatories on Brackwater Pallet Co.",
       "2026-09-25"},
      {"OV-2026-0019",
       "Quiroga — slip and fall, Doral",
       "personal-injury",
       "2026-06-12T13:05:00.000Z",
       "engaged",
       "Rosalind Quiroga slipped on a wet floor at a Doral grocery store and fractured her wrist.",
       // example.com is reserved as non-deliverable, so the address can never reach anyone.
       {party("Rosalind Quiroga", "client", "person", "(786) 555-0112", std::nullopt,
              "rosalind.quiroga@example.com"),
        party("Pemberlane Grocers, Inc.", "opposing business", "company"),
        party("Orrindale Casualty Insurance", "insurer (opposing)", "company"),
        party("Greg Lund", "witness", "person", "(954) 555-0133", "Shopper who called for help")},
       "Request the store's incident report and camera footage.",
       "2026-09-23"},
      {"OV-2026-0024",
       "Ellison — dissolution of marriage",
       "family",
       "2026-07-20T14:40:00.000Z",
       "engaged",
       "Nora Ellison is petitioning for dissolution of marriage and a timesharing plan for two "
       "children.",
       {party("Nora Ellison", "client", "person", "(305) 555-0147"),
        party("Simon Ellison", "spouse", "person", std::nullopt, "Respondent")},
       "File the proposed parenting plan.",
       "2026-09-28"},
      {"OV-2026-0027",
       "Moreau — removal proceedings",
       "immigration",
       "2026-08-03T16:10:00.000Z",
       "consult-scheduled",
       "Luc-Andre Moreau received a notice to appear and needs representation at his master "
       "calendar hearing.",
       {party("Luc-Andre Moreau", "client", "person", "(786) 555-0158")},
       "Consultation Tuesday, 10:00 AM — bring the notice to appear.",
       "2026-09-22"},
      {"OV-2026-0030",
       "Kessler — DUI arrest",
       "criminal",
       "2026-09-02T12:30:00.000Z",
       "intake-complete",
       "Evan Kessler was arrested for DUI in Coral Gables; first appearance held, released on "
       "bond.",
       {party("Evan Kessler", "client", "person", "(305) 555-0171")},
       "Request the breath-test maintenance records.",
       "2026-09-24"},
  };
  return rows;
}

}  // namespace

Firm sampleFirm() {
  Firm f;
  f.id = kSampleFirmId;
  f.name = "Harbor & Vale, PLLC";
  f.state = "FL";
  f.areas = {"personal-injury", "family", "criminal", "immigration"};
  f.serviceStates = {"FL"};
  f.timezone = "America/New_York";
  // Without an intake line, pullConfigured is false for this firm, so a pull requests nothing.
  f.intakeLine = std::nullopt;
  f.synthetic = true;
  return f;
}

Matter sampleMatter(const std::string& no, const std::string& title, const std::string& area,
                    const std::string& createdAt, const std::string& status,
                    const std::string& summary, const std::vector<Party>& parties,
                    const std::pair<std::string, std::string>& nextAction) {
  Matter m;
  m.id = "seed_";
  // Keeps only letters, digits and underscores: "OV-2025-0142" gives "seed_OV20250142". Numbers
  // that differ only in punctuation would therefore share an id. The unsigned char matters,
  // because std::isalnum is undefined for negative values.
  for (unsigned char c : no) {
    if (std::isalnum(c) || c == '_') m.id += static_cast<char>(c);
  }
  m.firmId = kSampleFirmId;
  m.no = no;
  m.title = title;
  m.createdAt = createdAt;
  m.updatedAt = createdAt;
  m.status = status;
  m.area = area;
  m.summary = summary;
  m.summaryParts = {SummaryPart{summary, {}}};
  // The first party whose role is exactly "client" names the client; with none, clientName keeps
  // its default.
  for (const Party& p : parties) {
    if (p.role == "client") {
      m.facts.clientName = p.name;
      break;
    }
  }
  m.facts.state = "FL";
  m.parties = parties;
  // Ids are set on the matter's own copy, so the caller's parties stay unchanged. They count from
  // 1 in list order, as in "seed_OV20250142-p1", so reordering a row's parties changes their ids.
  for (std::size_t i = 0; i < m.parties.size(); ++i) {
    m.parties[i].id = m.id + "-p" + std::to_string(i + 1);
  }
  // The result is fixed rather than worked out from the firm's areas: whatever area is passed gets
  // "in".
  m.qualification = Qualification{"in", area, "Opened by the firm.", std::nullopt};
  // No conflict check runs here; the opening time stands as the time of the check.
  m.conflictCheckedAt = createdAt;
  m.nextAction =
      NextAction{nextAction.first, nextAction.second, "Set by the responsible attorney."};
  TimelineEntry opened;
  opened.id = m.id + "-t1";
  opened.at = createdAt;
  opened.kind = "status";
  opened.title = "Matter opened";
  m.timeline = {opened};
  m.synthetic = true;
  return m;
}

std::vector<Matter> sampleMatters() {
  std::vector<Matter> list;
  for (const SampleRow& r : sampleRows()) {
    list.push_back(sampleMatter(r.no, r.title, r.area, r.createdAt, r.status, r.summary, r.parties,
                                {r.nextText, r.nextDue}));
  }
  return list;
}

}  // namespace ordovan::workspace
