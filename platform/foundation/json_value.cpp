/*
 * Keeps a JSON value on the heap behind a pointer, copying it deeply and moving it by handing over
 * the pointer. A move leaves the source's pointer null, so the other members reach the value
 * through the two dereference operators, which turn null into an empty object.
 */
#include "platform/foundation/json_value.h"

#include <nlohmann/json.hpp>

namespace platform {

JsonValue::JsonValue() : value_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}
JsonValue::JsonValue(nlohmann::json value) : value_(std::make_unique<nlohmann::json>(std::move(value))) {}
// Dereferencing other lets a moved-from box be copied as an empty object.
JsonValue::JsonValue(const JsonValue& other) : value_(std::make_unique<nlohmann::json>(*other)) {}
JsonValue::JsonValue(JsonValue&& other) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue& other) {
    if (this != &other) value_ = std::make_unique<nlohmann::json>(*other);
    return *this;
}
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept = default;
JsonValue::~JsonValue() = default;

nlohmann::json& JsonValue::operator*() {
    if (!value_) value_ = std::make_unique<nlohmann::json>(nlohmann::json::object());
    return *value_;
}

const nlohmann::json& JsonValue::operator*() const {
    // A const read must not fill the box, so moved-from boxes share this one constant.
    static const nlohmann::json kEmpty = nlohmann::json::object();
    return value_ ? *value_ : kEmpty;
}

nlohmann::json& JsonValue::operator[](const std::string& key) { return (**this)[key]; }

const nlohmann::json& JsonValue::operator[](const std::string& key) const {
    static const nlohmann::json kNull;
    const nlohmann::json& value = **this;
    // A value that is not an object, such as an array, has no members and reads as null too.
    const auto found = value.is_object() ? value.find(key) : value.end();
    return found == value.end() ? kNull : *found;
}

bool operator==(const JsonValue& held, const nlohmann::json& value) { return *held == value; }

}  // namespace platform
