/*
 * Reads typed values out of JSON whose shape cannot be relied on, and cleans up texts. The readers
 * go through one lookup, which answers null for a missing key or a non-object, and then test the
 * value's type before converting, so a mismatch gives an empty optional and no exception. hasText
 * and hasNumber reuse the readers, so presence and readability cannot drift apart.
 */
#include "chat_engine/ChatValues.h"

#include <cmath>
#include <limits>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <nlohmann/json.hpp>

namespace tandivo::chat {
namespace {

// Integers beyond 2^53 are no longer exact as reals; no time or count of the engine comes near it.
constexpr double kLargestExact = 9007199254740992.0;

// The pointer aims into object and is valid only while that lives unchanged; the readers copy the
// value out before returning.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

Text textValue(const nlohmann::json& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<int64_t> integerValue(const nlohmann::json& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value) return std::nullopt;
    // Must come before the signed test, since the JSON library counts unsigned numbers as integers
    // too, and a value above the signed maximum would turn negative in the conversion.
    if (value->is_number_unsigned()) {
        const auto number = value->get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(number);
    }
    if (value->is_number_integer()) return value->get<int64_t>();
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // Converting a real that does not fit the integer type is undefined in C++, so infinities,
        // NaN and huge values are turned away first. -2.7 passes and becomes -2.
        if (!std::isfinite(number) || std::fabs(number) > kLargestExact) return std::nullopt;
        return static_cast<int64_t>(std::trunc(number));
    }
    return std::nullopt;
}

// Texts are not interpreted: "true" in quotes gives nothing, while the number 0.5 gives true.
std::optional<bool> boolValue(const nlohmann::json& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0.0;
    return std::nullopt;
}

std::optional<nlohmann::json> objectValue(const nlohmann::json& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value || !value->is_object()) return std::nullopt;
    return *value;
}

bool hasText(const nlohmann::json& object, std::string_view key) { return textValue(object, key).has_value(); }

bool hasNumber(const nlohmann::json& object, std::string_view key) { return integerValue(object, key).has_value(); }

// 3000000000 becomes 2147483647 where a plain cast would change it to an unrelated number.
int32_t clampToInt32(int64_t number) {
    if (number > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (number < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

std::string trimmedText(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        // A malformed byte sequence reads as a negative code point and ends the trimming, so
        // broken bytes stay in the text.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = next;
    }
    int32_t end = length;
    // Walks back no further than begin; a text of white space alone has begin at its end already
    // and comes out empty.
    while (end > begin) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

std::string jsonText(const nlohmann::json& value) {
    // Gives one line without indentation and leaves non-ASCII characters as UTF-8. The library's
    // default handler would throw on invalid UTF-8.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tandivo::chat
