// Kept apart from the extractor so that linking the extractor does not pull in the records' JSON.
#include "analysis/facts.hpp"

namespace ordovan::analysis {

// The two loops rebuild the parties and the answer groups by hand, because both need a shape other
// than the records' own: parties may lose their id, and groups keep line numbers instead of text.
Json analysisToJson(const AnalysisResult& r) {
  Json parties = Json::array();
  for (const Party& p : r.parties) {
    Json j = toJson(p);
    // An empty id is left out rather than written as ""; an id that is set stays.
    if (j.contains("id") && j["id"] == "") j.erase("id");
    parties.push_back(std::move(j));
  }
  Json qa = Json::array();
  for (const AnswerGroup& g : r.qa) {
    Json a = Json::array();
    for (const TranscriptLine& l : g.a) a.push_back(l.n);
    qa.push_back(Json{{"key", questionKeyName(g.key)}, {"q", g.q.n}, {"a", std::move(a)}});
  }
  Json out = Json::object();
  out["facts"] = toJson(r.facts);
  out["parties"] = std::move(parties);
  out["dates"] = toJson(r.dates);
  out["area"] = r.area;
  out["areaCite"] = r.areaCite;
  out["motorVehicle"] = r.motorVehicle;
  out["governmentDefendant"] = r.governmentDefendant;
  out["federalDefendant"] = r.federalDefendant;
  out["death"] = r.death;
  out["qa"] = std::move(qa);
  return out;
}

}  // namespace ordovan::analysis
