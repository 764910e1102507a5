#pragma once
// Reads the orientation tag out of the EXIF block of a JPEG's APP1 segment. Stateless, any thread.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::media {

// segment is the APP1 payload after its length field (it starts with "Exif\0\0" when it is EXIF). Answers
// the orientation value of the first image's directory as stored (1 to 8 when well formed), or nothing
// when the segment is not EXIF, carries no orientation or is cut short.
std::optional<int> exifOrientation(const uint8_t* segment, size_t size);

}  // namespace platform::media
