#include "app/docket.hpp"

#include "deliverables/calendar_file.hpp"
#include "records/tables.hpp"
#include "text/utf8.hpp"

namespace ordovan::app::service {

bool openForDocket(std::string_view status) {
  return status != "closed" && status != "declined" && status != "referred";
}

std::optional<DocketCalendar> docketCalendar(const Environment& env, const StoreAccess& access,
                                             const std::optional<std::string>& wanted,
                                             MatterName name) {
  deliverables::CalendarFile file(env.nowInstant());
  DocketCalendar out;
  const auto take = [&](const Matter& m) {
    const int before = file.events();
    file.add(m);
    if (file.events() > before) ++out.matters;
  };
  if (wanted) {
    const auto m = findMatter(access, *wanted, name);
    if (!m) return std::nullopt;
    if (!openForDocket(m->status)) {
      std::string why = m->no;
      why.append(" is ")
          .append(text::toLower(statusLabel(m->status)))
          .append(": the calendar holds open matters only.");
      throw OperationError(OperationError::Kind::invalid, why);
    }
    take(*m);
  } else {
    const MatterFeed feed = storeMatterFeed(access);
    std::string after;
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

}  // namespace ordovan::app::service
