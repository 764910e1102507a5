#pragma once
// An error as the services report it: a domain, a code, a description and user information.
// Ordinary failures travel as values (std::optional<Error>, or beside a result), never as exceptions.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/json_value.h"

namespace platform {

struct Error {
    std::string domain;
    int64_t code = 0;
    std::string description;
    JsonValue userInfo;  // an object

    bool operator==(const Error& other) const { return domain == other.domain && code == other.code; }
    // "domain code: description", for logs and test messages.
    std::string text() const;
};

using OptionalError = std::optional<Error>;

// A value or an error, for results that answer one or the other.
template <class T>
struct Result {
    std::optional<T> value;
    OptionalError error;
    bool ok() const { return !error.has_value(); }
    static Result success(T v) { return Result{std::move(v), std::nullopt}; }
    static Result failure(Error e) { return Result{std::nullopt, std::move(e)}; }
};

}  // namespace platform
