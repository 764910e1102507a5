#pragma once
// Reads Windows bitmap files: uncompressed 24 and 32 bits per pixel, bottom-up or top-down rows. Any
// other bitmap (palettes, compression, odd headers) and damaged or truncated data answer an error.
// Stateless, any thread.
#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "platform/media/image.h"

namespace platform::media {

// Whether data starts as a bitmap file does ("BM").
bool looksLikeBmp(const Bytes& data);
Result<Image> decodeBmp(const Bytes& data);

}  // namespace platform::media
