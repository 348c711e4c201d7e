#include "app/mime_types.hpp"

#include "text/utf8.hpp"

namespace ordovan::app {

namespace {
struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

constexpr ExtensionType kTypes[] = {
    {"m4a", "audio/mp4"},   {"mp4", "audio/mp4"},        {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},   {"aac", "audio/aac"},        {"ogg", "audio/ogg"},
    {"oga", "audio/ogg"},   {"opus", "audio/ogg"},       {"webm", "audio/webm"},
    {"flac", "audio/flac"}, {"pdf", "application/pdf"},  {"txt", "text/plain"},
    {"vtt", "text/vtt"},    {"srt", "application/x-subrip"}, {"json", "application/json"},
    {"png", "image/png"},   {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},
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

}  // namespace ordovan::app
