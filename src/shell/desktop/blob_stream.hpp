// A stored blob as a GInputStream for the window's scheme: WebKit reads it on GIO's worker
// threads, and each read takes the next piece from the store, so a long recording is never held
// whole in memory.
#pragma once

#include <gio/gio.h>

#include "app/api.hpp"

namespace ordovan::shell {

// The largest piece read from the store at a time.
inline constexpr std::int64_t kBlobStreamPiece = 256 * 1024;

// A new stream (owned by the caller) over `body`'s `length` bytes. A failed store read is a
// G_IO_ERROR on the read that met it.
GInputStream* blobInputStream(app::BodyStream body);

}  // namespace ordovan::shell
