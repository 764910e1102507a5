#pragma once
// Signs and opens the authentication service's tokens (identity tokens and custom tokens): a Base64 JSON
// claims part and a Base64 HMAC-SHA256 of it under the World's secret, joined by ".". Owned by the
// AuthServer; immutable after construction, so safe on any thread.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace platform::cloud {

class AuthTokenSigner {
public:
    explicit AuthTokenSigner(std::string secret) : secret_(std::move(secret)) {}

    // A token carrying claims, with "kind" set to kind.
    std::string sign(std::string_view kind, nlohmann::json claims) const;
    // The claims of a token of this kind signed with our secret, or nothing when it is damaged, forged or of
    // another kind. Expiry is the caller's to judge.
    std::optional<nlohmann::json> open(std::string_view token, std::string_view kind) const;

private:
    std::string secret_;
};

}  // namespace platform::cloud
