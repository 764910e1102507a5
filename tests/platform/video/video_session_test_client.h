#pragma once
// The client's side of the video session exchange, written out step by step as the OpenSSL command line
// does it, so that the tests read the service's answers independently of the service's own code.
#include <optional>
#include <string>
#include <string_view>

namespace tandivo::test {

// Strict Base64 decoding, then AES-256-CBC/PKCS#7 with the first 32 characters of hex SHA-256(outputPass)
// as key and the first 16 characters of hex SHA-256(checksum) as IV (ASCII bytes); nullopt when any step fails.
std::optional<std::string> openAnswer(const std::string& sealed, const std::string& outputPass, const std::string& checksum);

// value with every byte outside the unreserved set (letters, digits, "-._~") written as %XX.
std::string percentEncoded(std::string_view value);

}  // namespace tandivo::test
