#pragma once
// What both ends of the video session exchange must compute alike: the checksum of a session or token
// request and the sealed form of the value answered to it. Stateless; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::video {

// Lower-case hex SHA-256 of "<subject>_<timestampMs in plain decimal>_<inputPass>_<userId>". The subject is
// the conversation id of a session request or the session id of a token request; inputPass is "" when the
// service has none configured.
std::string requestChecksum(std::string_view subject, int64_t timestampMs, std::string_view inputPass,
                            std::string_view userId);

// The value as the service sends it: with an output pass, strict Base64 of AES-256-CBC/PKCS#7 of the value,
// the key being the first 32 characters of hex SHA-256(outputPass) and the IV the first 16 characters of hex
// SHA-256(checksum), both taken as ASCII bytes; without one, the value unchanged. nullopt if the cipher fails.
std::optional<std::string> sealAnswer(const std::string& value, const std::optional<std::string>& outputPass,
                                      const std::string& checksum);

}  // namespace platform::video
