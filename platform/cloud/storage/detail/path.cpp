#include "platform/cloud/storage/detail/path.h"

#include <cstdint>

#include "platform/cloud/errors.h"

namespace platform::cloud {
namespace {

constexpr size_t kMaxPathBytes = 1024;

bool isUtf8(std::string_view text) {
    // Lead-byte forms: which bits mark the form, how many bytes follow, and the smallest point it may carry
    // (anything smaller is an overlong form).
    struct Form {
        unsigned char mask, marker;
        size_t continuation;
        uint32_t smallest;
    };
    static constexpr Form kForms[] = {{0x80, 0x00, 0, 0}, {0xE0, 0xC0, 1, 0x80}, {0xF0, 0xE0, 2, 0x800}, {0xF8, 0xF0, 3, 0x10000}};
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i++]);
        const Form* form = nullptr;
        for (const Form& candidate : kForms) {
            if ((lead & candidate.mask) == candidate.marker) form = &candidate;
        }
        if (!form || i + form->continuation > text.size()) return false;
        uint32_t point = lead & static_cast<unsigned char>(~form->mask);
        for (size_t k = 0; k < form->continuation; ++k) {
            const auto next = static_cast<unsigned char>(text[i++]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        if (point < form->smallest || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return false;
    }
    return true;
}

Error invalid(const std::string& why) { return storageError(StorageError::InvalidArgument, "Invalid storage path: " + why); }

}  // namespace

OptionalError checkStoragePath(std::string_view path) {
    if (path.empty()) return invalid("it is empty");
    if (path.size() > kMaxPathBytes) return invalid("it is longer than 1024 bytes");
    if (!isUtf8(path)) return invalid("it is not UTF-8");
    for (const unsigned char c : path) {
        if (c < 0x20 || c == 0x7f) return invalid("it contains a control character");
    }
    size_t start = 0;
    while (true) {
        const size_t end = path.find('/', start);
        const std::string_view segment = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (segment.empty()) return invalid("it has an empty segment");
        if (segment == "." || segment == "..") return invalid("it has a \".\" or \"..\" segment");
        if (end == std::string_view::npos) return std::nullopt;
        start = end + 1;
    }
}

std::string storageName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace platform::cloud
