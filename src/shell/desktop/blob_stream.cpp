#include "shell/desktop/blob_stream.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>

namespace ordovan::shell {

namespace {

struct Source {
  app::BodyStream body;
  std::int64_t offset = 0;  // the next byte of the blob to fetch
  std::string piece;        // fetched and not yet handed out
  std::size_t used = 0;     // of `piece`
};

struct BlobStream {
  GInputStream parent;
  Source* source;
};

struct BlobStreamClass {
  GInputStreamClass parent;
};

GType blobStreamType();

Source& sourceOf(GInputStream* stream) {
  return *reinterpret_cast<BlobStream*>(stream)->source;
}

gssize readPiece(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                 GError** error) {
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  Source& s = sourceOf(stream);
  if (s.used == s.piece.size()) {
    const std::int64_t left = s.body.length - s.offset;
    if (left <= 0 || count == 0) return 0;
    s.piece.clear();
    s.used = 0;
    try {
      s.body.read(s.offset, std::min(left, kBlobStreamPiece),
                  [&](std::string_view bytes) { s.piece.append(bytes); });
    } catch (const std::exception& e) {
      g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "The stored file could not be read: %s",
                  e.what());
      return -1;
    }
    // A blob that ends early (changed since it was measured) ends the stream rather than looping.
    if (s.piece.empty()) return 0;
    s.offset += static_cast<std::int64_t>(s.piece.size());
  }
  const std::size_t n = std::min<std::size_t>(count, s.piece.size() - s.used);
  std::memcpy(buffer, s.piece.data() + s.used, n);
  s.used += n;
  return static_cast<gssize>(n);
}

gboolean closeSource(GInputStream*, GCancellable*, GError**) {
  return TRUE;
}

void finalizeStream(GObject* object) {
  delete reinterpret_cast<BlobStream*>(object)->source;
  G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void initClass(gpointer klass, gpointer) {
  G_OBJECT_CLASS(klass)->finalize = finalizeStream;
  G_INPUT_STREAM_CLASS(klass)->read_fn = readPiece;
  G_INPUT_STREAM_CLASS(klass)->close_fn = closeSource;
}

GType blobStreamType() {
  static const GType type = g_type_register_static_simple(
      G_TYPE_INPUT_STREAM, "OrdovanBlobStream", sizeof(BlobStreamClass), initClass,
      sizeof(BlobStream), nullptr, static_cast<GTypeFlags>(0));
  return type;
}

}  // namespace

GInputStream* blobInputStream(app::BodyStream body) {
  auto* stream = static_cast<BlobStream*>(g_object_new(blobStreamType(), nullptr));
  stream->source = new Source{std::move(body), 0, {}, 0};
  return G_INPUT_STREAM(stream);
}

}  // namespace ordovan::shell
