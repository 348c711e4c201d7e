#include "app/add_call.hpp"

#include <algorithm>
#include <unordered_set>

#include "analysis/answers.hpp"
#include "analysis/assemble.hpp"
#include "text/calendar.hpp"
#include "text/join.hpp"
#include "workspace/numbering.hpp"

namespace ordovan::app {

namespace {

// Bytes as megabytes with one decimal, halves rounded up, computed exactly in integers; a
// recording too small to show as 0.1 reads "under 0.1 MB" rather than "0.0 MB".
std::string megabytes(std::int64_t bytes) {
  const std::int64_t tenths = (bytes * 10 + 524288) / 1048576;
  if (tenths == 0) return "under 0.1 MB";
  return std::to_string(tenths / 10) + std::string(".") + std::to_string(tenths % 10) + " MB";
}

bool startsWith(const std::string& s, std::string_view prefix) {
  return s.rfind(prefix, 0) == 0;
}

constexpr const char* kBadCallTime = "The time the call came in is not a date and time.";
constexpr const char* kNotBuilt = "The matter could not be built: ";

}  // namespace

ReadCall readCall(HandAddedCall call, const Firm& firm) {
  if (call.lines.size() < 2) throw BuildError(kNoTranscriptError);
  // The intake as read here differs from the one built later only in its id, which depends on
  // the stored matters; the reading does not look at it.
  auto intake = makeIntakeAvoiding(call, [](const std::string&) { return false; });
  if (!intake) throw BuildError(kBadCallTime);
  intake->firmId = firm.id;
  try {
    analysis::CallReading reading = analysis::readCall(*intake, firm);
    return ReadCall{std::move(call), std::move(reading)};
  } catch (const text::ZoneError& e) {
    throw BuildError(kNotBuilt + std::string(e.what()));
  }
}

BuiltCall buildCall(ReadCall read, const Firm& firm, const ExistingMatters& existing,
                    const std::string& matterNo, const std::string& now) {
  auto intake = makeIntakeAvoiding(read.call, existing.holdsMatter);
  if (!intake) throw BuildError(kBadCallTime);
  intake->firmId = firm.id;
  Matter m;
  try {
    m = analysis::buildMatter(std::move(read.reading), *intake, firm, existing.conflicts, matterNo,
                              now);
  } catch (const text::ZoneError& e) {
    throw BuildError(kNotBuilt + std::string(e.what()));
  }
  std::optional<std::int64_t> size;
  if (read.call.recording) size = static_cast<std::int64_t>(read.call.recording->size);
  std::vector<std::string> steps = buildSteps(m, read.call.lines, existing.count, size);
  return BuiltCall{std::move(m), std::move(steps)};
}

Matter buildCallMatter(const HandAddedCall& call, const Firm& firm,
                       const std::vector<Matter>& existing, const std::string& matterNo,
                       const std::string& now) {
  std::unordered_set<std::string> ids;
  for (const Matter& m : existing) ids.insert(m.id);
  auto intake = makeIntakeAvoiding(call, [&](const std::string& id) { return ids.count(id) != 0; });
  if (!intake) throw BuildError(kBadCallTime);
  intake->firmId = firm.id;
  try {
    return analysis::buildMatter(*intake, firm, analysis::ConflictIndex(existing), matterNo, now);
  } catch (const text::ZoneError& e) {
    throw BuildError(kNotBuilt + std::string(e.what()));
  }
}

std::vector<std::string> buildSteps(const Matter& m, const std::vector<TranscriptLine>& lines,
                                    std::size_t existingCount,
                                    std::optional<std::int64_t> recordingBytes) {
  std::vector<std::string> steps;
  std::string read = "Read " + text::plural(lines.size(), "transcript line", "transcript lines");
  if (recordingBytes) read += " and kept the recording (" + megabytes(*recordingBytes) + ")";
  steps.push_back(read);

  const auto groups = analysis::pairAnswers(lines);
  const auto paired = std::count_if(groups.begin(), groups.end(),
                                    [](const analysis::AnswerGroup& g) { return !g.a.empty(); });
  steps.push_back("Paired " + text::plural(paired, "question", "questions") +
                  " with the caller's answers");

  const auto opposing = std::count_if(m.parties.begin(), m.parties.end(), [](const Party& p) {
    return startsWith(p.role, "opposing");
  });
  const auto insurers = std::count_if(m.parties.begin(), m.parties.end(),
                                      [](const Party& p) { return startsWith(p.role, "insurer"); });
  steps.push_back("Found " + text::plural(m.parties.size(), "party", "parties") + " — " +
                  std::to_string(opposing) + " on the other side, " +
                  text::plural(insurers, "insurer", "insurers"));

  steps.push_back("Checked every party against " +
                  text::plural(existingCount, "matter", "matters") + " — " +
                  (m.conflicts.empty() ? std::string("no matches")
                                       : text::plural(m.conflicts.size(), "flag", "flags")));

  steps.push_back(text::plural(m.deadlines.size(), "candidate deadline", "candidate deadlines") +
                  " from " + text::plural(m.dates.size(), "date", "dates") + " in the call");
  steps.push_back("Next action set");
  return steps;
}

Matter storeBuiltMatter(workspace::WorkspaceStore& store, Matter m,
                        const std::optional<FileUpload>& recording, const std::string& now) {
  if (recording) {
    RecordingFile file;
    file.name = recording->name;
    file.type = recording->type;
    file.size = static_cast<double>(recording->size());
    m = withRecording(std::move(m), file, now);
    const MatterDocument& doc = m.documents.front();
    const workspace::BlobInfo info{doc.type, recording->name, recording->size(), 0};
    store.transact([&] {
      store.putBlob(doc.blobKey, info, uploadPieces(*recording));
      store.insertMatter(m);
    });
    return m;
  }
  store.insertMatter(m);
  return m;
}

BuiltCall addCallToStore(workspace::WorkspaceStore& store, ReadCall call, const Firm& firm,
                         const AddCallOptions& options) {
  const std::string& now = options.now;
  const int year = options.year;
  return store.transact([&] {
    const workspace::StoredConflictSource parties(store, options.newMarks);
    const ExistingMatters existing{parties,
                                   [&](const std::string& id) { return store.holdsMatter(id); },
                                   static_cast<std::size_t>(store.matterCount())};
    const std::string number = workspace::nextMatterNo(store.matterNumbersOfYear(year), year);
    BuiltCall built = buildCall(std::move(call), firm, existing, number, now);
    for (TimelineEntry& entry : built.matter.timeline) entry.by = options.by;
    built.matter = storeBuiltMatter(store, std::move(built.matter), options.recording, now);
    return built;
  });
}

}  // namespace ordovan::app
