// Transcript import: turns a pasted or loaded transcript (labelled text with or without clock
// stamps, WebVTT, SRT or JSON) into numbered, attributed lines, and renders lines back as the
// plain-text transcript and the m:ss clock that the screens and deliverables share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/records.hpp"
#include "text/regex.hpp"

namespace ordovan::analysis {

// Any text to lines; never throws. An empty or all-blank text gives no lines.
std::vector<TranscriptLine> parseTranscript(std::string_view text);

// "agent" or "caller" for a speaker label (trimmed, case-insensitive), else the fallback.
std::string resolveSpeaker(std::string_view label, std::string_view fallback);

// Drops entries whose text is blank, trims the rest and numbers them 1, 2, 3...
std::vector<TranscriptLine> numberLines(std::vector<TranscriptLine> entries);

// One line per entry: "  7  [1:05] Caller: text", joined by LF, no final LF.
std::string renderTranscriptText(const std::vector<TranscriptLine>& lines);

// Minutes, a colon and two-digit seconds; no hour field (3723 -> "62:03").
std::string formatClock(double seconds);

// The unit's patterns, for the differential test against ECMAScript's RegExp.
const std::vector<text::PatternSource>& transcriptPatterns();
// Inputs that exercise those patterns beyond the shared corpus.
const std::vector<std::string>& transcriptRegexCorpus();

}  // namespace ordovan::analysis
