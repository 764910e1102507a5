#pragma once
// A configuration property list (the XML form: <plist><dict><key>...</key><string>...</string>...</dict>)
// read into a JSON value: dict as object, array, string, integer, real, true and false. Other elements
// (date, data) and malformed XML answer an error naming what is wrong. A plain value; any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"

namespace platform {

inline constexpr const char* kPropertyListErrorDomain = "PropertyList";

enum class PropertyListError : int64_t {
    NotFound = 1,   // no such file
    Malformed = 2,  // not a property list of the supported elements
};

class PropertyList {
public:
    // The empty dictionary.
    PropertyList() = default;

    // The property list in text; its top-level value must be a dict.
    static Result<PropertyList> parse(std::string_view text);
    // The file at path (NotFound when it is missing).
    static Result<PropertyList> read(const std::filesystem::path& path);

    const nlohmann::json& values() const { return values_; }
    bool contains(const std::string& key) const { return values_.contains(key); }

    // A key's value as the type asked for, or nothing when it is absent or of another type. Booleans and
    // integers answer for each other (non-zero is true, true is 1), as configuration readers expect.
    std::optional<std::string> string(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;
    std::optional<int64_t> integer(const std::string& key) const;

private:
    explicit PropertyList(nlohmann::json values) : values_(std::move(values)) {}
    nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace platform
