#include "shell/desktop/form_parts.hpp"

#include <libsoup/soup.h>

#include <cstdint>

namespace ordovan::shell {

void readFormParts(const std::string& contentType, const std::string& body, SchemeRequest& r) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_REQUEST);
  soup_message_headers_replace(headers, "Content-Type", contentType.c_str());
  // libsoup 3.2 searches the body with strstr, reading on to a NUL byte: handed a copy without one
  // it reads past the end (found by tests/fuzz/form_fuzz). The string's own buffer ends in a NUL
  // and outlives the form, whose parts are copied out before it is freed.
  GBytes* bytes = g_bytes_new_static(body.c_str(), body.size());
  SoupMultipart* form = soup_multipart_new_from_message(headers, bytes);
  g_bytes_unref(bytes);
  soup_message_headers_unref(headers);
  if (!form) return;
  for (int i = 0; i < soup_multipart_get_length(form); ++i) {
    SoupMessageHeaders* partHeaders = nullptr;
    GBytes* partBody = nullptr;
    if (!soup_multipart_get_part(form, i, &partHeaders, &partBody)) continue;
    char* disposition = nullptr;
    GHashTable* params = nullptr;
    if (!soup_message_headers_get_content_disposition(partHeaders, &disposition, &params)) continue;
    const char* name = static_cast<const char*>(g_hash_table_lookup(params, "name"));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(partBody, &size));
    // libsoup 3.2 can cut a part of negative length out of a malformed body (found by
    // form_fuzz); a part that does not lie inside the body makes the whole form unreadable.
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    const auto begin = reinterpret_cast<std::uintptr_t>(body.data());
    if (data && (size > body.size() || at < begin || at - begin > body.size() - size)) {
      g_free(disposition);
      g_hash_table_destroy(params);
      r.formJson.reset();
      r.formFile.reset();
      break;
    }
    std::string content(data ? data : "", data ? size : 0);
    if (name && std::string(name) == "json") {
      r.formJson = std::move(content);
    } else if (name && std::string(name) == "file") {
      const char* filename = static_cast<const char*>(g_hash_table_lookup(params, "filename"));
      const char* type = soup_message_headers_get_content_type(partHeaders, nullptr);
      r.formFile =
          app::FileUpload{filename ? filename : "", type ? type : "application/octet-stream",
                          std::move(content), std::nullopt};
    }
    g_free(disposition);
    g_hash_table_destroy(params);
  }
  soup_multipart_free(form);
}

}  // namespace ordovan::shell
