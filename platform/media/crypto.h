#pragma once
// Hashes, ciphers and random bytes on OpenSSL, for the data layer's helpers, the video session
// requests and the cloud services. Failures answer std::nullopt, never garbage.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/bytes.h"

namespace platform {
class World;
}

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
// Random bytes for what a World or one of its Devices hands out (ids, keys, tokens, salts): from the system's
// secure generator, or in a deterministic World (the tests') from the World's seed, so a run repeats with the
// same ids. Should the system's generator fail, the process stops rather than hand out predictable bytes.
Bytes randomBytes(World& world, size_t count);
// A random version-4 UUID in its upper-case text form (8-4-4-4-12), drawn as randomBytes.
std::string randomUuid(World& world);
std::string hex(const Bytes& data);  // lower-case
// Compares in time independent of where the texts differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace platform::media::crypto
