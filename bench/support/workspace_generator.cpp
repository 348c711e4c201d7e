#include "support/workspace_generator.hpp"

#include <date/date.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "records/tables.hpp"

namespace ordovan::bench {
namespace {

constexpr std::array kFirst = {"Maria", "James", "Aaliyah", "Wei",    "Daniel", "Priya",  "Marcus",
                               "Sofia", "Ethan", "Nadia",   "Carlos", "Hannah", "Tomasz", "Grace",
                               "Omar",  "Leah",  "Andre",   "Yuki",   "Rosa",   "Kevin"};
constexpr std::array kLast = {"Hernandez", "Okafor",     "Lindqvist",  "Nguyen",   "Brennan",
                              "Patel",     "Delgado",    "Whitfield",  "Kowalski", "Abernathy",
                              "Moreno",    "Castellano", "Fitzgerald", "Oyelaran", "Sato",
                              "Marchetti", "Kessler",    "Quiroga",    "Baptiste", "Holloway"};
constexpr std::array kCompanies = {"Pemberlane Grocers, Inc.",  "Orrindale Casualty Insurance",
                                   "Coastal Freight Lines LLC", "Sunbelt Property Management",
                                   "Brackwater Pallet Co.",     "Gulfstream Auto Group",
                                   "Meridian Health Partners",  "Tri-County Transit Authority"};
constexpr std::array kRoles = {
    "opposing party", "opposing business", "insurer (opposing)", "witness", "spouse", "employer",
    "other"};
constexpr std::array kAreas = {"personal-injury", "family", "criminal",   "immigration",
                               "employment",      "estate", "bankruptcy", "real-estate"};
constexpr std::array kStatuses = {
    "new", "intake-complete", "consult-scheduled", "engaged", "referred", "declined", "closed"};
constexpr std::array kCities = {"Doral",       "Hialeah", "Coral Gables",
                                "Miami Beach", "Kendall", "Homestead"};

// Question and answer pairs of an intake call; the caller's answers carry the generated facts.
constexpr std::array kQuestions = {
    "Thank you for calling. Can I have your full name, please?",
    "What is the best number to reach you?",
    "And an email address?",
    "Can you tell me briefly what happened?",
    "When did this happen?",
    "Where did it happen?",
    "Were you hurt? Did you see a doctor?",
    "Was a police report made?",
    "Who else was involved?",
    "Have you spoken with another attorney about this?",
    "Is there a good time for an attorney to call you back?",
    "Is there anything else we should know?",
};

template <std::size_t N>
const char* pick(std::mt19937_64& rng, const std::array<const char*, N>& table) {
  return table[rng() % N];
}

std::string phone(std::mt19937_64& rng) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "(%03d) 555-%04d", 200 + static_cast<int>(rng() % 700),
                static_cast<int>(rng() % 10000));
  return buf;
}

std::string lowerAscii(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

std::string isoInstant(std::int64_t ms) {
  using namespace std::chrono;
  const sys_time<milliseconds> tp{milliseconds{ms}};
  return date::format("%FT%TZ", tp);
}

std::string isoDate(std::int64_t ms) {
  return isoInstant(ms).substr(0, 10);
}

std::int64_t yearStartMs(int year) {
  using namespace std::chrono;
  const date::sys_days d = date::year{year} / 1 / 1;
  return duration_cast<milliseconds>(d.time_since_epoch()).count();
}

Citation cite(std::mt19937_64& rng, std::size_t lines) {
  return Citation{1 + static_cast<int>(rng() % lines)};
}

}  // namespace

Matter generateMatter(std::size_t index, const GeneratorOptions& options) {
  std::mt19937_64 rng(options.seed * 0x9E3779B97F4A7C15ULL + index);
  // About 5,000 matters a year: one every 105 minutes, with some jitter.
  const std::int64_t perMatterMs = 105LL * 60 * 1000;
  const std::int64_t startedMs = yearStartMs(options.firstYear) +
                                 static_cast<std::int64_t>(index) * perMatterMs +
                                 static_cast<std::int64_t>(rng() % (30 * 60 * 1000));
  const int year = std::stoi(isoInstant(startedMs).substr(0, 4));
  const std::size_t seqInYear =
      static_cast<std::size_t>((startedMs - yearStartMs(year)) / perMatterMs) + 1;

  const std::string first = pick(rng, kFirst);
  const std::string last = pick(rng, kLast);
  const std::string client = first + " " + last;
  const std::string email =
      lowerAscii(first + "." + last) + std::to_string(index % 97) + "@example.com";
  const std::string clientPhone = phone(rng);
  const std::string area = pick(rng, kAreas);
  const std::string city = pick(rng, kCities);
  const std::size_t lines = std::max<std::size_t>(options.linesPerIntake, 2);

  Intake in;
  in.id = "voice-" + std::to_string(options.seed) + "-" + std::to_string(index) + "-call";
  in.firmId = options.firmId;
  in.source = "voice-line";
  in.startedAt = isoInstant(startedMs);
  in.receivedAt = isoInstant(startedMs + 9 * 60 * 1000);
  in.callerNumber = clientPhone;
  in.durationSecs = 30.0 * static_cast<double>(lines / 2);
  for (std::size_t i = 0; i < lines; ++i) {
    TranscriptLine l;
    l.n = static_cast<int>(i + 1);
    l.t = 15.0 * static_cast<double>(i);
    if (i % 2 == 0) {
      l.speaker = "agent";
      l.text = kQuestions[(i / 2) % kQuestions.size()];
    } else {
      l.speaker = "caller";
      switch ((i / 2) % kQuestions.size()) {
        case 0:
          l.text = "It's " + client + ".";
          break;
        case 1:
          l.text = "You can reach me at " + clientPhone + ", that's my cell.";
          break;
        case 2:
          l.text = "Sure, it's " + email + ".";
          break;
        case 3:
          l.text = "I was at a store in " + city +
                   " and slipped on a wet floor near the produce aisle, there was no sign.";
          break;
        case 4:
          l.text = "It was last Tuesday, around four in the afternoon.";
          break;
        case 5:
          l.text = "At the " + std::string(pick(rng, kCompanies)) +
                   " location on Northwest 36th Street in " + city + ".";
          break;
        case 6:
          l.text =
              "Yes, I hurt my wrist and my lower back. I went to urgent care the next morning.";
          break;
        case 7:
          l.text = "The manager wrote something up, I don't think the police came.";
          break;
        case 8:
          l.text = "A shopper named " + std::string(pick(rng, kFirst)) +
                   " helped me up and gave me her number.";
          break;
        case 9:
          l.text = "No, this is the first time I'm calling anyone.";
          break;
        case 10:
          l.text = "Mornings are best, before ten.";
          break;
        default:
          l.text = "I just want to make sure the bills get paid, I missed two weeks of work.";
          break;
      }
    }
    in.lines.push_back(std::move(l));
  }

  Matter m;
  m.id = matterIdFor(in.id, startedMs);
  m.firmId = in.firmId;
  char no[32];
  std::snprintf(no, sizeof no, "OV-%d-%04zu", year, seqInYear);
  m.no = no;
  m.title = last + " — " +
            (area == "personal-injury" ? "slip and fall, " + city : std::string(areaLabel(area)));
  m.createdAt = in.receivedAt;
  m.updatedAt = isoInstant(startedMs + static_cast<std::int64_t>(rng() % (72LL * 3600 * 1000)));
  m.status = pick(rng, kStatuses);
  m.area = area;
  m.summary = client + " called about an incident in " + city + ". " +
              "They report an injury to the wrist and lower back and were seen at urgent care.";
  m.summaryParts = {SummaryPart{client + " called about an incident in " + city + ".", {2, 8}},
                    SummaryPart{"They report an injury to the wrist and lower back.", {14}}};
  m.facts.clientName = client;
  m.facts.clientNameCite = Citation{2};
  m.facts.phone = clientPhone;
  m.facts.phoneCite = Citation{4};
  m.facts.email = email;
  m.facts.emailCite = Citation{6};
  m.facts.narrative = in.lines[7].text;
  m.facts.narrativeCite = Citation{8};
  m.facts.location = city;
  m.facts.locationCite = Citation{12};
  m.facts.injuries = {Injury{"wrist injury", "moderate", {14}},
                      Injury{"lower back pain", "minor", {14}}};
  m.facts.treatment = "urgent care";
  m.facts.treatmentCite = Citation{14};
  m.facts.state = "FL";

  Party cl;
  cl.name = client;
  cl.role = "client";
  cl.kind = "person";
  cl.phone = clientPhone;
  cl.email = email;
  cl.cite = Citation{2};
  m.parties.push_back(cl);
  for (std::size_t p = 1; p < options.partiesPerMatter; ++p) {
    Party other;
    if (p % 2 == 1) {
      other.name = pick(rng, kCompanies);
      other.kind = "company";
    } else {
      other.name = std::string(pick(rng, kFirst)) + " " + pick(rng, kLast);
      other.kind = "person";
      other.phone = phone(rng);
    }
    other.role = pick(rng, kRoles);
    other.cite = cite(rng, lines);
    m.parties.push_back(other);
  }
  for (std::size_t p = 0; p < m.parties.size(); ++p)
    m.parties[p].id = m.id + "-p" + std::to_string(p + 1);

  const std::string incident = isoDate(startedMs - 6LL * 24 * 3600 * 1000);
  m.dates = {DateMention{"incident", incident, "Date of incident", "last Tuesday", {10}}};
  m.deadlines = {Deadline{m.id + "-d1",
                          "Statute of limitations",
                          isoDate(startedMs + 730LL * 24 * 3600 * 1000),
                          "2 years from the incident",
                          "Fla. Stat. § 95.11(4)(a)",
                          "fl-negligence",
                          {10},
                          true}};
  m.qualification = Qualification{"in", area, "Within the firm's practice areas.", Citation{8}};
  if (rng() % 5 == 0)
    m.escalations.push_back(
        Escalation{"urgent", "Caller reports ongoing medical treatment.", Citation{14}});
  if (rng() % 3 == 0)
    m.escalations.push_back(Escalation{"soon", "Evidence may be lost.", Citation{16}});
  const std::size_t flags = rng() % 3;
  for (std::size_t f = 0; f < flags; ++f) {
    ConflictFlag c;
    c.id = m.id + "-c" + std::to_string(f + 1);
    c.newParty = m.parties[1 + f % (m.parties.size() - 1)].name;
    c.newRole = "opposing business";
    c.matchedName = c.newParty;
    c.matchedRole = "client";
    c.matterId = "m_earlier" + std::to_string(index);
    c.matterNo = "OV-" + std::to_string(options.firstYear) + "-0001";
    c.matterTitle = "An earlier matter";
    c.reason = "Same name";
    c.basis = "exact";
    c.score = 1;
    c.adverse = true;
    if (f == 0 && rng() % 2 == 0)
      c.resolution = FlagResolution{"cleared", "Different entity.", "JD", m.updatedAt};
    m.conflicts.push_back(c);
  }
  m.conflictCheckedAt = m.createdAt;
  m.nextAction = NextAction{"Call " + first + " back to schedule a consultation.",
                            isoDate(startedMs + 86400000LL), "New matter in the firm's practice."};
  m.timeline = {
      TimelineEntry{m.id + "-t1", in.receivedAt, "intake", "Call received", "Voice line", in.id},
      TimelineEntry{m.id + "-t2", m.createdAt, "status", "Matter opened", std::nullopt,
                    std::nullopt}};
  m.intakes = {std::move(in)};
  return m;
}

std::vector<Matter> generateMatters(std::size_t count, const GeneratorOptions& options) {
  std::vector<Matter> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(generateMatter(i, options));
  return out;
}

void fillWorkspace(workspace::WorkspaceStore& store, std::size_t count,
                   const GeneratorOptions& options) {
  std::map<std::string, int> issued;
  constexpr std::size_t kChunk = 1000;
  for (std::size_t start = 0; start < count; start += kChunk) {
    std::vector<Matter> chunk;
    for (std::size_t i = start; i < std::min(count, start + kChunk); ++i) {
      Matter m = generateMatter(i, options);
      const std::string year = m.no.substr(3, 4);
      char no[32];
      std::snprintf(no, sizeof no, "OV-%s-%04d", year.c_str(), ++issued[year]);
      m.no = no;
      chunk.push_back(std::move(m));
    }
    store.putMatters(chunk);
  }
}

}  // namespace ordovan::bench
