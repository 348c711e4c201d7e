#include "app/view_models.hpp"

#include <date/tz.h>

#include <unordered_set>

#include "app/view_text.hpp"
#include "records/tables.hpp"
#include "text/calendar.hpp"
#include "text/join.hpp"
#include "text/local_zone.hpp"
#include "workspace/secret_vault.hpp"

namespace ordovan::app {

namespace {

// `zoned` for many instants in one zone: the zone is looked up once.
class Placer {
 public:
  explicit Placer(std::string_view zone) {
    try {
      zone_.emplace(zone);
    } catch (const text::ZoneError&) {
    }
  }
  text::ZonedParts operator()(std::string_view instant) const {
    if (zone_) {
      try {
        return zone_->place(instant);
      } catch (const text::ZoneError&) {
      }
    }
    try {
      return text::zonedParts(instant, "UTC");
    } catch (const text::ZoneError&) {
      return text::ZonedParts{};
    }
  }

 private:
  std::optional<text::TimeZone> zone_;
};

}  // namespace

std::string todayIn(std::string_view instant, std::string_view zone) {
  return zoned(instant, zone).date;
}

// ---- rail, card, header ----

namespace {

std::string railMetaLine(const workspace::MatterSummary& s, const std::string& today,
                         const Placer& firmZone, const Placer& localZone) {
  std::string time;
  if (s.firstCallStart) {
    const auto p = firmZone(*s.firstCallStart);
    time = text::timeOfDay(p.hour, p.minute);
    if (p.date != today) time = monthDay(p.date) + ", " + time;
  } else {
    const auto p = localZone(s.createdAt);
    time = monthDay(p.date) + std::string(", ") + std::to_string(text::parseDate(p.date).year);
  }
  std::string line = s.no + kSep + time;
  if (s.openFlags >= 1) line += kSep + text::plural(s.openFlags, "conflict flag", "conflict flags");
  if (s.urgent) line += std::string(kSep) + "urgent";
  return line;
}

// Built member by member: a rail of ten thousand items spends most of its time here.
Json railItem(const workspace::MatterSummary& s, bool isNew, std::string meta) {
  Json item = Json::object();
  auto& fields = item.get_ref<Json::object_t&>();
  fields.reserve(9);
  fields.emplace("id", s.id);
  fields.emplace("no", s.no);
  fields.emplace("title", s.title);
  fields.emplace("isNew", isNew);
  fields.emplace("meta", std::move(meta));
  fields.emplace("openFlags", s.openFlags);
  fields.emplace("urgent", s.urgent);
  fields.emplace("status", s.status);
  fields.emplace("area", s.area);
  return item;
}

}  // namespace

std::string railMetaLine(const workspace::MatterSummary& s, const std::string& today,
                         const Zones& zones) {
  return railMetaLine(s, today, Placer(zones.firm), Placer(zones.local));
}

Json railItem(const workspace::MatterSummary& s, bool isNew, const std::string& today,
              const Zones& zones) {
  return railItem(s, isNew, railMetaLine(s, today, zones));
}

Json railView(const std::vector<workspace::MatterSummary>& list,
              const std::vector<std::string>& newMarks, const std::string& today,
              const Zones& zones) {
  const Placer firmZone(zones.firm);
  const Placer localZone(zones.local);
  const std::unordered_set<std::string_view> marked(newMarks.begin(), newMarks.end());
  Json items = Json::array();
  items.get_ref<Json::array_t&>().reserve(list.size());
  for (const auto& s : list) {
    items.push_back(
        railItem(s, marked.count(s.id) != 0, railMetaLine(s, today, firmZone, localZone)));
  }
  return Json{{"count", list.size()}, {"items", std::move(items)}};
}

Json railFilters(const std::vector<std::string>& areasInUse, const Firm& firm) {
  Json statuses = Json::array();
  for (const auto& [key, label] : statusLabels())
    statuses.push_back(Json{{"value", std::string(key)}, {"label", std::string(label)}});
  // The firm's own areas and any a stored matter carries, in the table's order; a matter filed
  // under an area the firm later dropped can still be found.
  std::unordered_set<std::string_view> present(firm.areas.begin(), firm.areas.end());
  for (const auto& area : areasInUse) present.insert(area);
  Json areas = Json::array();
  for (const auto& [key, label] : areaLabels())
    if (present.count(key) != 0)
      areas.push_back(Json{{"value", std::string(key)}, {"label", std::string(label)}});
  return Json{{"statuses", std::move(statuses)}, {"areas", std::move(areas)}};
}

std::string workspaceCardLine(std::size_t matterCount, const Firm& firm, bool lineFailed) {
  const bool connected = firm.intakeLine && !firm.intakeLine->secret.empty() &&
                         !workspace::isUnopenedSecret(firm.intakeLine->secret) && !lineFailed;
  return text::plural(matterCount, "matter", "matters") + kSep +
         text::plural(firm.areas.size(), "practice area", "practice areas") + kSep +
         (connected ? "intake line connected" : "intake line not connected");
}

Json workspaceCard(workspace::Workspace ws, const Firm& firm, std::size_t matterCount,
                   bool lineFailed) {
  return Json{
      {"heading", ws == workspace::Workspace::sample ? std::string("Sample workspace") : firm.name},
      {"line", workspaceCardLine(matterCount, firm, lineFailed)}};
}

Json workspaceHeader(workspace::Workspace ws, const Firm& firm) {
  const bool sample = ws == workspace::Workspace::sample;
  return Json{
      {"workspace", std::string(workspace::workspaceName(ws))},
      {"options", Json::array({Json{{"value", "firm"},
                                    {"label", sample ? std::string("Your firm") : firm.name}},
                               Json{{"value", "sample"}, {"label", "Sample workspace"}}})},
      {"syntheticTag", sample}};
}

Json publicFirm(const Firm& firm) {
  Json j = toJson(firm);
  const bool stored = firm.intakeLine && !firm.intakeLine->secret.empty();
  if (firm.intakeLine) j["intakeLine"]["secret"] = "";
  j["secretSet"] = stored;
  return j;
}

Json searchHitsJson(const std::vector<workspace::SearchHit>& hits) {
  Json out = Json::array();
  for (const workspace::SearchHit& h : hits) {
    Json marks = Json::array();
    for (const auto& [from, to] : h.marks) marks.push_back(Json::array({from, to}));
    out.push_back(Json{{"field", h.field}, {"label", h.label}, {"text", h.text}, {"marks", marks}});
  }
  return out;
}

}  // namespace ordovan::app
