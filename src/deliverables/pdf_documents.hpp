// The two PDF deliverables of a matter: the matter file (summary, next action, qualification,
// parties, conflict check, dates and deadlines, timeline, documents, with numbered notes that
// resolve citations to transcript lines) and the transcript of every call, line by line.
#pragma once

#include <string>
#include <string_view>

#include "records/records.hpp"

namespace ordovan::deliverables {

// Both return the PDF file's bytes. `now` is the ISO 8601 instant written as the document's
// creation and modification date (so equal inputs give equal bytes). They read the matter only.
// They throw std::runtime_error when the firm's time zone is not a known zone (the matter file
// prints times in it) or `now` is not an instant.
std::string buildMatterFilePdf(const Matter& matter, const Firm& firm, std::string_view now);
std::string buildTranscriptPdf(const Matter& matter, const Firm& firm, std::string_view now);

}  // namespace ordovan::deliverables
