#pragma once
// A JSON value held by a record whose header should not parse the JSON library (an error's or a
// notification's user information): a copyable value box that starts as an empty object. It reads as the
// value it holds (conversions, ->, [] and ==), which need <nlohmann/json.hpp> where they are used. Any
// thread, as a value.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace platform {

class JsonValue {
public:
    JsonValue();  // {}
    JsonValue(nlohmann::json value);
    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    nlohmann::json& operator*();
    const nlohmann::json& operator*() const;
    nlohmann::json* operator->() { return &**this; }
    const nlohmann::json* operator->() const { return &**this; }
    operator nlohmann::json&() { return **this; }
    operator const nlohmann::json&() const { return **this; }
    // The member key, made (null) when missing.
    nlohmann::json& operator[](const std::string& key);
    // The member key, or null when missing.
    const nlohmann::json& operator[](const std::string& key) const;

    friend bool operator==(const JsonValue& held, const nlohmann::json& value);

private:
    // Never null, except in a moved-from box, which reads as an empty object again.
    std::unique_ptr<nlohmann::json> value_;
};

}  // namespace platform
