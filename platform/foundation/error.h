#pragma once
// An error as the services report it: a domain, a code, a description and user information.
// Ordinary failures travel as values (OptionalError, or beside a result), never as exceptions. None is
// dropped unseen: a call that answers one is handled or logged where it is made, and the compiler refuses a
// call whose answer is thrown away (a deliberate drop says so with a cast to void).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/json_value.h"

namespace platform {

struct [[nodiscard]] Error {
    std::string domain;
    int64_t code = 0;
    std::string description;
    JsonValue userInfo;  // an object

    bool operator==(const Error& other) const { return domain == other.domain && code == other.code; }
    // "domain code: description", for logs and test messages.
    std::string text() const;
};

// The attribute on the alias makes a function declared to answer one as nodiscard as those answering an
// Error or a Result: declare such functions with this name, not with std::optional<Error> spelled out.
using OptionalError [[clang::warn_unused_result]] = std::optional<Error>;

// A value or an error, for results that answer one or the other.
template <class T>
struct [[nodiscard]] Result {
    std::optional<T> value;
    OptionalError error;
    bool ok() const { return !error.has_value(); }
    static Result success(T v) { return Result{std::move(v), std::nullopt}; }
    static Result failure(Error e) { return Result{std::nullopt, std::move(e)}; }
};

}  // namespace platform
