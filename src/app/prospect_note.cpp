#include "app/prospect_note.hpp"

#include "app/view_text.hpp"
#include "text/calendar.hpp"

namespace ordovan::app {
namespace {

// How the call ended, by what the matter says: a status an attorney set outranks the intake's
// qualification.
std::optional<std::string> outcomeOf(const Matter& m) {
  if (m.status == "declined") return "declined";
  if (m.status == "referred") return "referred out";
  if (m.qualification.decision == "refer") return "referred out";
  if (m.qualification.decision == "out") return "not taken on";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> formerProspectNote(const Matter& other, const std::string& firmZone) {
  const std::optional<std::string> outcome = outcomeOf(other);
  if (!outcome) return std::nullopt;
  const std::string& started =
      other.intakes.empty() ? other.createdAt : other.intakes.front().startedAt;
  const std::string date = zoned(started, firmZone).date;
  if (!text::isRealDate(date)) return "former prospective client (" + *outcome + ")";
  return "former prospective client (call of " + text::longDate(date) + ", " + *outcome + ")";
}

}  // namespace ordovan::app
