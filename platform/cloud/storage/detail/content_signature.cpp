/*
 * Checks the leading bytes of some content against a table of known signatures, keyed by content
 * type. contentMatchesType() finds the entry of the declared type and accepts the content when one
 * of that entry's signatures stands at its offset. The table is built on the first call and
 * shared, read-only, by the later ones.
 */
#include "platform/cloud/storage/detail/content_signature.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace platform::cloud {
namespace {

struct Signature {
    // Counted from the start of the content; 4 for the films, whose first box begins with a
    // four-byte length before its name.
    size_t offset;
    std::string_view bytes;
};

struct TypeSignatures {
    std::string_view type;
    std::vector<Signature> any;  // the content starts with one of these
};

const std::vector<TypeSignatures>& knownTypes() {
    using namespace std::string_view_literals;
    static const std::vector<TypeSignatures> types = {
        {"image/jpeg", {{0, "\xFF\xD8\xFF"sv}}},
        {"image/jpg", {{0, "\xFF\xD8\xFF"sv}}},
        {"image/png", {{0, "\x89PNG\r\n\x1A\n"sv}}},
        {"image/gif", {{0, "GIF87a"sv}, {0, "GIF89a"sv}}},
        {"application/pdf", {{0, "%PDF-"sv}}},
        {"video/mp4", {{4, "ftyp"sv}}},
        // A film of this kind may start with its index or its data instead of a type box.
        {"video/quicktime", {{4, "ftyp"sv}, {4, "moov"sv}, {4, "mdat"sv}, {4, "wide"sv}, {4, "free"sv}, {4, "skip"sv}}},
    };
    return types;
}

bool startsWith(const Bytes& content, const Signature& signature) {
    // Keeps the comparison inside the content: "ftyp" at offset 4 needs 4 + 4 = 8 bytes, so 7
    // bytes fail here.
    if (content.size() < signature.offset + signature.bytes.size()) return false;
    // Where char is signed, '\xFF' is -1 and would never equal the byte 255 without the cast.
    return std::equal(signature.bytes.begin(), signature.bytes.end(), content.begin() + static_cast<std::ptrdiff_t>(signature.offset),
                      [](char expected, uint8_t actual) { return static_cast<uint8_t>(expected) == actual; });
}

}  // namespace

bool contentMatchesType(const Bytes& content, std::string_view contentType) {
    const auto& types = knownTypes();
    const auto known = std::find_if(types.begin(), types.end(), [contentType](const TypeSignatures& t) { return t.type == contentType; });
    if (known == types.end()) return true;
    return std::any_of(known->any.begin(), known->any.end(), [&content](const Signature& s) { return startsWith(content, s); });
}

}  // namespace platform::cloud
