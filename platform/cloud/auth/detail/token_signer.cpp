/*
 * Both directions compute the HMAC over the Base64 text of the claims rather than the JSON, so
 * opening never depends on reproducing the same serialisation.
 */
#include "platform/cloud/auth/detail/token_signer.h"

#include <nlohmann/json.hpp>

#include "platform/media/crypto.h"

namespace platform::cloud {
namespace crypto = platform::media::crypto;

std::string AuthTokenSigner::sign(std::string_view kind, nlohmann::json claims) const {
    // Replaces any "kind" already in claims, so the signed kind is the argument's.
    claims["kind"] = kind;
    const std::string body = crypto::base64Encode(bytesOf(claims.dump()));
    return body + "." + crypto::base64Encode(crypto::hmacSha256(secret_, body));
}

std::optional<nlohmann::json> AuthTokenSigner::open(std::string_view token, std::string_view kind) const {
    const size_t dot = token.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view body = token.substr(0, dot);
    const std::string expected = crypto::base64Encode(crypto::hmacSha256(secret_, body));
    // Checked before decoding, so only text signed under secret_ reaches the parser.
    if (!crypto::constantTimeEquals(expected, token.substr(dot + 1))) return std::nullopt;
    const auto decoded = crypto::base64Decode(body);
    if (!decoded) return std::nullopt;
    // With exceptions off, malformed JSON yields a discarded value, which is_object() rejects.
    nlohmann::json claims = nlohmann::json::parse(textOf(*decoded), nullptr, false);
    if (!claims.is_object()) return std::nullopt;
    const auto found = claims.find("kind");
    // All kinds share one secret, so only this comparison tells them apart.
    if (found == claims.end() || !found->is_string() || found->get_ref<const std::string&>() != kind) return std::nullopt;
    return claims;
}

}  // namespace platform::cloud
