// Adding a call by hand, shared by the command API and the CLI: the matter built from a transcript
// and the form's fields, the six step texts the dialog plays, and the storing of the built matter
// with its recording.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/assemble.hpp"
#include "analysis/conflicts.hpp"
#include "app/file_upload.hpp"
#include "app/hand_added_call.hpp"
#include "records/records.hpp"
#include "workspace/store.hpp"

namespace ordovan::app {

// Shown when the transcript gives fewer than two lines; nothing is built.
inline constexpr const char* kNoTranscriptError =
    "Add the call's transcript — paste it or choose the transcript file. The recording is kept "
    "with the matter either way.";

// Shown when "When the call came in" is empty or not a date and time; nothing is built.
inline constexpr const char* kNoStartError = "Enter when the call came in.";

struct BuiltCall {
  Matter matter;
  std::vector<std::string> steps;  // the six texts, in order
};

// Thrown with a user-facing text when the call cannot be built (too short a transcript, a start
// time that cannot be read, a firm zone that cannot be used).
struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The workspace as building a call reads it: its matters in list order as the conflict check
// compares them, whether a matter id is held, and how many matters there are.
struct ExistingMatters {
  const analysis::ConflictSource& conflicts;
  std::function<bool(const std::string&)> holdsMatter;
  std::size_t count = 0;
};

// The matter any call builds, however short its transcript (`ordovan build`, which stores
// nothing): the Intake of makeIntake with the firm's id, then buildMatter. `existing` is every
// matter of the workspace in list order; the intake id never leads to one of their ids. Throws
// BuildError when the start time is not an instant or the firm's time zone cannot be used.
Matter buildCallMatter(const HandAddedCall& call, const Firm& firm,
                       const std::vector<Matter>& existing, const std::string& matterNo,
                       const std::string& now);

// The add-a-call flow in its two halves. First the call read before the workspace is consulted:
// a transcript of fewer than two lines refused, the start time checked and the call analysed,
// which needs no stored matter and is the long part of adding a call. Parses nothing:
// `call.lines` are the parsed lines. Throws BuildError.
struct ReadCall {
  HandAddedCall call;
  analysis::CallReading reading;
};
ReadCall readCall(HandAddedCall call, const Firm& firm);
// Then the matter built against the workspace's matters (`existing`, in list order; the intake id
// never leads to one of their ids), with the dialog's step texts.
BuiltCall buildCall(ReadCall read, const Firm& firm, const ExistingMatters& existing,
                    const std::string& matterNo, const std::string& now);

// The dialog's six step texts for a built matter.
std::vector<std::string> buildSteps(const Matter& m, const std::vector<TranscriptLine>& lines,
                                    std::size_t existingCount,
                                    std::optional<std::int64_t> recordingBytes);

// How a read call is added to a store.
struct AddCallOptions {
  std::vector<std::string> newMarks;    // the matters shown as New: the conflict check's first
  std::optional<FileUpload> recording;  // stored with the matter
  std::string now;                      // the instant it is built and stored at
  int year = 0;                         // the calendar year it is numbered in
  std::optional<std::string> by = std::nullopt;  // the person adding it, named in its timeline
};

// The one way a hand-added call is stored, for a call read before (so that the analysis ran
// while nothing of the workspace was held): in one write transaction the matter is built (against
// the stored parties in list order with the new marks first, read from the store's own tables
// and never from the matter records) with the next number of the year from the number index, and
// stored with its recording. Whoever else writes the workspace meanwhile, no number or id is
// issued twice and no stored matter is replaced.
BuiltCall addCallToStore(workspace::WorkspaceStore& store, ReadCall call, const Firm& firm,
                         const AddCallOptions& options);

// Stores a built matter: with a recording, its bytes under "<id>/recording/<name>" (read from
// the upload a piece at a time; an upload that fails to read throws UploadError) and the
// matter's one recording document; then the matter itself, its updatedAt left as built, as a new
// matter (a matter with its id, number or intake is refused, never replaced). One write
// transaction. Returns the matter as stored.
Matter storeBuiltMatter(workspace::WorkspaceStore& store, Matter m,
                        const std::optional<FileUpload>& recording, const std::string& now);

}  // namespace ordovan::app
