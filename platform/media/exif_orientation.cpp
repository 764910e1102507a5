/*
 * Finds the orientation tag in an Exif segment by walking the first directory of the TIFF block
 * inside it. The byte order is settled first, since every later number is read through it, and
 * offsets count from the start of the TIFF block, not of the segment.
 */
#include "platform/media/exif_orientation.h"

#include <cstring>

namespace platform::media {

namespace {

constexpr uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;
constexpr size_t kEntrySize = 12;

// The TIFF block inside the segment, read in the byte order its header names.
struct TiffReader {
    const uint8_t* data;
    size_t size;
    bool bigEndian;

    // Does no bounds check: callers first make sure the bytes exist. The bytes 01 12 read as
    // 0x0112 in big-endian order and as 0x1201 in little-endian.
    uint16_t u16(size_t at) const {
        return bigEndian ? static_cast<uint16_t>(data[at] << 8 | data[at + 1])
                         : static_cast<uint16_t>(data[at + 1] << 8 | data[at]);
    }
    uint32_t u32(size_t at) const {
        return bigEndian ? static_cast<uint32_t>(u16(at)) << 16 | u16(at + 2)
                         : static_cast<uint32_t>(u16(at + 2)) << 16 | u16(at);
    }
};

}  // namespace

std::optional<int> exifOrientation(const uint8_t* segment, size_t size) {
    // The 8 bytes are the TIFF header: byte order, the number 42 and the directory's offset.
    if (size < sizeof kExifHeader + 8 || std::memcmp(segment, kExifHeader, sizeof kExifHeader) != 0) return std::nullopt;
    TiffReader tiff{segment + sizeof kExifHeader, size - sizeof kExifHeader, false};
    if (tiff.data[0] == 'M' && tiff.data[1] == 'M') {
        tiff.bigEndian = true;
    } else if (tiff.data[0] != 'I' || tiff.data[1] != 'I') {
        return std::nullopt;
    }
    if (tiff.u16(2) != 42) return std::nullopt;
    const size_t directory = tiff.u32(4);
    if (directory + 2 > tiff.size) return std::nullopt;
    const size_t entries = tiff.u16(directory);
    for (size_t i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + i * kEntrySize;
        // Checked entry by entry, so a directory cut short still answers if the tag comes before
        // the cut.
        if (entry + kEntrySize > tiff.size) return std::nullopt;
        if (tiff.u16(entry) == kOrientationTag) {
            if (tiff.u16(entry + 2) != kShortType) return std::nullopt;
            // A short sits in the first two bytes of the entry's four-byte value field, in either
            // byte order. It is answered as stored, with no range check.
            return tiff.u16(entry + 8);
        }
    }
    return std::nullopt;
}

}  // namespace platform::media
