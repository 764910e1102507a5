#pragma once
// Reading the engine's cloud values and texts: a key of a JSON object as the type the engine expects,
// where a value of another type counts as absent (cloud data comes from other clients), and the trimming
// of message texts. Stateless; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tandivo::chat {

using Text = std::optional<std::string>;

// The text under key, or nothing when object is no object or the value is absent or no text.
Text textValue(const nlohmann::json& object, std::string_view key);
// The whole number under key (a real is truncated toward zero), or nothing when it is absent, no number,
// not finite or beyond what 64 bits hold exactly as milliseconds.
std::optional<int64_t> integerValue(const nlohmann::json& object, std::string_view key);
// A boolean under key: true or false, or a number (non-zero is true); nothing otherwise.
std::optional<bool> boolValue(const nlohmann::json& object, std::string_view key);
// The object under key, or nothing when it is absent or not an object.
std::optional<nlohmann::json> objectValue(const nlohmann::json& object, std::string_view key);
// Whether key holds a value of the type the readers above read as present.
bool hasText(const nlohmann::json& object, std::string_view key);
bool hasNumber(const nlohmann::json& object, std::string_view key);

// A signed 32-bit value of number, clamped to that range.
int32_t clampToInt32(int64_t number);

// text without the white space and line ends (Unicode's White_Space) at either end.
std::string trimmedText(std::string_view text);

// JSON text of value that never fails: invalid UTF-8 in texts is replaced by U+FFFD.
std::string jsonText(const nlohmann::json& value);

}  // namespace tandivo::chat
