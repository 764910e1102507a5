#include "platform/foundation/utf8.h"

#include <cstddef>
#include <cstdint>

namespace platform {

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
        if (lead < 0x80) continue;  // most text is ASCII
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

}  // namespace platform
