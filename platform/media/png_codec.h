#pragma once
// PNG reading and writing on libpng's simplified interface, which keeps libpng's setjmp/longjmp inside
// libpng. Used by Image; stateless, any thread.
#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "platform/media/image.h"

namespace platform::media {

bool looksLikePng(const Bytes& data);
// The picture of a PNG file, as 8-bit straight RGBA at scale 1, up.
Result<Image> decodePng(const Bytes& data);
// The stored bitmap as an RGBA PNG; orientation and scale are not written.
Result<Bytes> encodePngBitmap(const Image& image, PngEffort effort);

}  // namespace platform::media
