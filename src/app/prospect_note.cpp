#include "app/prospect_note.hpp"

#include "app/view_text.hpp"
#include "text/calendar.hpp"

namespace ordovan::app {
namespace {

// How the call ended, by what the matter says: a status an attorney set outranks the intake's
// qualification.
std::optional<std::string> outcomeOf(const std::string& status, const std::string& decision) {
  if (status == "declined") return "declined";
  if (status == "referred") return "referred out";
  if (decision == "refer") return "referred out";
  if (decision == "out") return "not taken on";
  return std::nullopt;
}

std::optional<std::string> note(const std::string& status, const std::string& decision,
                                const std::string& started, const std::string& firmZone) {
  const std::optional<std::string> outcome = outcomeOf(status, decision);
  if (!outcome) return std::nullopt;
  const std::string date = zoned(started, firmZone).date;
  if (!text::isRealDate(date)) return "former prospective client (" + *outcome + ")";
  return "former prospective client (call of " + text::longDate(date) + ", " + *outcome + ")";
}

}  // namespace

std::optional<std::string> formerProspectNote(const Matter& other, const std::string& firmZone) {
  return note(other.status, other.qualification.decision,
              other.intakes.empty() ? other.createdAt : other.intakes.front().startedAt, firmZone);
}

std::optional<std::string> formerProspectNote(const workspace::MatterSummary& other,
                                              const std::string& decision,
                                              const std::string& firmZone) {
  return note(other.status, decision, other.firstCallStart.value_or(other.createdAt), firmZone);
}

}  // namespace ordovan::app
