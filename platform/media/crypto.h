#pragma once
// Hashes, ciphers and random bytes on OpenSSL, for the data layer's helpers, the video session
// requests and the cloud services. Failures answer std::nullopt, never garbage.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/bytes.h"

namespace platform::media::crypto {

std::string sha256Hex(std::string_view data);           // lower-case hex
Bytes sha256(std::string_view data);
Bytes hmacSha256(std::string_view key, std::string_view data);
std::string hmacSha256Hex(std::string_view key, std::string_view data);

// AES-256-CBC with PKCS#7 padding. key must be 32 bytes and iv 16 bytes, else nullopt. Decryption with
// a wrong key or damaged data answers nullopt (bad padding), not garbage.
std::optional<Bytes> aes256CbcEncrypt(const Bytes& plain, const Bytes& key, const Bytes& iv);
std::optional<Bytes> aes256CbcDecrypt(const Bytes& cipher, const Bytes& key, const Bytes& iv);

// Strict Base64 (standard alphabet, padding required, no whitespace): anything else is nullopt.
std::string base64Encode(const Bytes& data);
std::optional<Bytes> base64Decode(std::string_view text);

// length bytes of key; iterations below 1 or a length of 0 answer an empty buffer.
Bytes pbkdf2Sha256(std::string_view password, const Bytes& salt, int iterations, size_t length);
// From the system's secure generator. Should that generator fail, the process stops rather than hand out
// predictable bytes.
Bytes randomBytes(size_t count);
std::string hex(const Bytes& data);  // lower-case
// Compares in time independent of where the texts differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace platform::media::crypto
