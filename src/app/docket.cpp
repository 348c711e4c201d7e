/*
 * Collects the dates of open matters into iCalendar text and saves that text as a deliverable.
 * docketCalendar feeds matters one by one into a CalendarFile, and saveDocketCalendar writes out
 * its result for the whole docket, while saveDeadlineCalendar builds a file holding one deadline.
 * A matter asked for by name is refused with an exception when it is not open, whereas the walk
 * over the store passes over such matters silently.
 */
#include "app/docket.hpp"

#include <algorithm>

#include "deliverables/bundle_names.hpp"
#include "deliverables/calendar_file.hpp"
#include "deliverables/save.hpp"
#include "records/tables.hpp"
#include "text/utf8.hpp"
#include "workspace/store_docket.hpp"

namespace ordovan::app::service {

bool openForDocket(std::string_view status) {
  return workspace::onDocket(status);
}

namespace {

constexpr const char* kCalendarType = "text/calendar";

void refuseUnlessOpen(const Matter& m) {
  if (openForDocket(m.status)) return;
  std::string why = m.no;
  why.append(" is ")
      .append(text::toLower(statusLabel(m.status)))
      .append(": the calendar holds open matters only.");
  throw OperationError(OperationError::Kind::invalid, why);
}

deliverables::SaveServices servicesOf(const Environment& env) {
  // The choice is all or nothing: without a folder the defaults replace the environment's services
  // as a whole, and nothing is merged.
  return env.save.folder ? env.save : deliverables::defaultSaveServices();
}

}  // namespace

std::optional<DocketCalendar> docketCalendar(const Environment& env, const StoreAccess& access,
                                             const std::optional<std::string>& wanted,
                                             MatterName name) {
  deliverables::CalendarFile file(env.nowInstant());
  DocketCalendar out;
  // A matter counts only if it raised the number of events: from 4 to 6 adds one matter, while
  // staying at 4 adds none.
  const auto take = [&](const Matter& m) {
    const int before = file.events();
    file.add(m);
    if (file.events() > before) ++out.matters;
  };
  if (wanted) {
    const auto m = findMatter(access, *wanted, name);
    if (!m) return std::nullopt;
    refuseUnlessOpen(*m);
    take(*m);
  } else {
    const MatterFeed feed = storeMatterFeed(access);
    std::string after;
    // Each page is asked for by the last id of the one before, and an empty page ends the walk.
    // The id moves on even when no matter of the page was open.
    for (std::vector<std::string> page = feed.page(after); !page.empty(); page = feed.page(after)) {
      for (const std::string& id : page) {
        if (const auto m = feed.load(id); m && openForDocket(m->status)) take(*m);
      }
      after = page.back();
    }
  }
  out.text = file.text();
  out.events = file.events();
  return out;
}

std::optional<DocketSaved> saveDeadlineCalendar(const Environment& env, const StoreAccess& access,
                                                const std::string& wanted, MatterName name,
                                                const std::string& deadlineId) {
  const auto m = findMatter(access, wanted, name);
  if (!m) return std::nullopt;
  refuseUnlessOpen(*m);
  const auto d = std::find_if(m->deadlines.begin(), m->deadlines.end(),
                              [&](const Deadline& x) { return x.id == deadlineId; });
  if (d == m->deadlines.end())
    throw OperationError(OperationError::Kind::invalid,
                         m->no + " has no deadline " + deadlineId + ".");
  deliverables::CalendarFile file(env.nowInstant());
  file.addDeadline(*m, *d);
  // Checked before saving, so a deadline that gives no event leaves no empty calendar in the
  // folder.
  if (file.events() == 0)
    throw OperationError(OperationError::Kind::invalid,
                         "The deadline " + deadlineId + " has no calendar date.");
  std::string fileName = m->no;
  fileName.append(" ").append(deliverables::titleHead(m->title)).append(" — ").append(d->title);
  fileName.append(".ics");
  DocketSaved out;
  out.events = file.events();
  out.path = deliverables::saveDeliverable(deliverables::cleanFileName(fileName), file.text(),
                                           kCalendarType, deliverables::matterFolderName(*m),
                                           servicesOf(env));
  return out;
}

DocketSaved saveDocketCalendar(const Environment& env, const StoreAccess& access,
                               const Firm& firm) {
  // Dereferenced without a check because docketCalendar returns nothing only when a matter is
  // wanted by name, and none is here.
  const auto calendar = docketCalendar(env, access, std::nullopt, MatterName::id);
  std::string name = firm.name.empty() ? std::string("Ordovan") : firm.name;
  name.append(" — docket.ics");
  DocketSaved out;
  out.events = calendar->events;
  out.path = deliverables::saveDeliverable(deliverables::cleanFileName(name), calendar->text,
                                           kCalendarType, std::nullopt, servicesOf(env));
  return out;
}

}  // namespace ordovan::app::service
