#pragma once
// JPEG reading (with the EXIF orientation) and writing on libjpeg. libjpeg reports errors by longjmp, so
// every libjpeg call runs in a few plain functions that hold no object with a destructor. Used by Image;
// stateless, any thread.
#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "platform/media/image.h"

namespace platform::media {

bool looksLikeJpeg(const Bytes& data);
// The picture of a JPEG file at scale 1, its orientation taken from EXIF. A file that ends early is an
// error, not a picture with a grey end.
Result<Image> decodeJpeg(const Bytes& data);
// The stored bitmap as a baseline JPEG; quality from 0 to 1; alpha is multiplied in (transparent = black).
Result<Bytes> encodeJpegBitmap(const Image& image, double quality);

}  // namespace platform::media
