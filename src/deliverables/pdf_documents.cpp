/*
 * Both builders throw std::runtime_error on every call without reading their arguments, so callers
 * get an exception and no bytes.
 */
#include "deliverables/pdf_documents.hpp"

#include <stdexcept>

namespace ordovan::deliverables {

std::string buildMatterFilePdf(const Matter&, const Firm&, std::string_view) {
  throw std::runtime_error("matter-file PDF not built yet");
}
std::string buildTranscriptPdf(const Matter&, const Firm&, std::string_view) {
  throw std::runtime_error("transcript PDF not built yet");
}

}  // namespace ordovan::deliverables
