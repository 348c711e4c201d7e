#include "deliverables/bundle_names.hpp"

namespace ordovan::deliverables {
namespace {

const std::vector<text::PatternSource>& patternTable() {
  static const std::vector<text::PatternSource> table = {
      // Characters Windows refuses in file names, or that would open a new path segment.
      {"bundleNames.reservedChar", R"([\\/:*?"<>|])", "g"},
      // Everything a firm name loses in the all-matters file name.
      {"bundleNames.firmNameDrop", R"([^\w &,.-])", "g"},
  };
  return table;
}

const text::Regex& compiled(std::size_t row) {
  static const std::vector<text::Regex> regexes = [] {
    std::vector<text::Regex> out;
    for (const text::PatternSource& p : patternTable()) out.emplace_back(p.source, p.flags);
    return out;
  }();
  return regexes[row];
}

std::string replaceReserved(std::string_view s) {
  return compiled(0).replace(s, "_");
}

}  // namespace

const std::vector<text::PatternSource>& bundleNamePatterns() {
  return patternTable();
}

std::string cleanFileName(std::string_view name) {
  std::string out = replaceReserved(name);
  // A name of nothing, "." or ".." would address the folder itself or its parent.
  if (out.empty() || out == "." || out == "..") return "_";
  return out;
}

std::string titleHead(std::string_view title) {
  static constexpr std::string_view kDash = " \u2014 ";
  const std::size_t at = title.find(kDash);
  return std::string(at == std::string_view::npos ? title : title.substr(0, at));
}

std::string matterFolderName(const Matter& matter) {
  return cleanFileName(matter.no);
}

std::string matterBundleFileName(const Matter& matter) {
  return matterFolderName(matter) + " " + replaceReserved(titleHead(matter.title)) +
         " \u2014 matter bundle.zip";
}

std::string allMattersBundleFileName(const Firm& firm) {
  return compiled(1).replace(firm.name, "") + " \u2014 all matters.zip";
}

}  // namespace ordovan::deliverables
