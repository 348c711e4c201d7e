#include "app/mime_types.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace ordovan::app {

namespace {
struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

constexpr ExtensionType kTypes[] = {
    {"m4a", "audio/mp4"},
    {"mp4", "audio/mp4"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"aac", "audio/aac"},
    {"ogg", "audio/ogg"},
    {"oga", "audio/ogg"},
    {"opus", "audio/ogg"},
    {"webm", "audio/webm"},
    {"flac", "audio/flac"},
    {"pdf", "application/pdf"},
    {"txt", "text/plain"},
    {"vtt", "text/vtt"},
    {"srt", "application/x-subrip"},
    {"json", "application/json"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
};
}  // namespace

std::string mimeTypeForFileName(std::string_view fileName) {
  const auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return "";
  const std::string ext = text::toLower(fileName.substr(dot + 1));
  for (const ExtensionType& e : kTypes)
    if (e.extension == ext) return std::string(e.type);
  return "";
}

std::string mimeEssence(std::string_view contentType) {
  // Only HTTP's own blanks are cut and only ASCII letters lowered: a browser reads the header
  // that way, and a wider folding ("İmage/png" to "image/png") would call a type plain that
  // the browser does not read as one.
  std::string_view t = contentType.substr(0, contentType.find(';'));
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!t.empty() && blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && blank(t.back())) t.remove_suffix(1);
  std::string out(t);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool shownInline(std::string_view contentType) {
  const std::string t = mimeEssence(contentType);
  // A subtype of token characters only, so that nothing odd rides along after a known prefix.
  const auto plainSubtype = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
             std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
    });
  };
  const auto of = [&](std::string_view kind) {
    return t.rfind(kind, 0) == 0 && plainSubtype(std::string_view(t).substr(kind.size()));
  };
  if (t == "image/svg+xml") return false;
  return of("image/") || of("audio/") || t == "application/pdf";
}

}  // namespace ordovan::app
