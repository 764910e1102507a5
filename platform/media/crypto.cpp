/*
 * Wraps OpenSSL's digests, cipher and key derivation in calls on byte buffers, with Base64, hex
 * and UUID text written by hand. Both AES directions share one routine, and the hex forms run
 * through the raw digests. Random bytes have two sources, chosen by whether the World is
 * deterministic, and randomUuid draws on the same choice.
 */
#include "platform/media/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>

#include "platform/runtime/world.h"

namespace platform::media::crypto {

namespace {

// A deterministic World's random bytes: a stream of its seed, apart from the executor's choice of queues (which
// the seed also drives), so an id does not change when a test queues one task more. A World started again on
// the same folder (a test's restart) takes the next stream: a restarted service hands out no key or token it
// handed out before.
class SeededStream {
public:
    // The start count is multiplied by an odd constant, which maps different counts to different
    // values modulo 2^64, so restarts with one seed still get different generator seeds. startsOf
    // counts up at each call, so it may be called just once per stream.
    explicit SeededStream(platform::World& world)
        : random_(world.seed() ^ 0x5eed1d5c0ffee5eeULL ^ (startsOf(world) * 0x9e3779b97f4a7c15ULL)) {}

    void fill(Bytes& out) {
        // Held for the whole request, so that two threads cannot interleave their draws within one
        // buffer.
        std::lock_guard lock(mutex_);
        for (size_t index = 0; index < out.size(); index += sizeof(uint64_t)) {
            // One draw gives eight bytes, lowest first, and what is left over is dropped: a
            // request for 10 bytes uses two draws and discards six bytes. The size of each request
            // therefore shapes what later ones receive.
            const uint64_t draw = random_();
            for (size_t byte = 0; byte < sizeof draw && index + byte < out.size(); ++byte) {
                out[index + byte] = static_cast<uint8_t>(draw >> (8 * byte));
            }
        }
    }

private:
    // How many Worlds of this process have drawn on world's folder, this one included.
    static uint64_t startsOf(const platform::World& world) {
        static std::mutex mutex;
        static std::map<std::filesystem::path, uint64_t> starts;  // guarded by mutex
        std::lock_guard lock(mutex);
        // A folder not seen before starts at zero, so its first World gets 1.
        return ++starts[world.dataFolder()];
    }

    std::mutex mutex_;
    std::mt19937_64 random_;  // guarded by mutex_
};

constexpr size_t kAesKeySize = 32;
constexpr size_t kAesBlockSize = 16;
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const unsigned char* bytePointer(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<Bytes> aes256Cbc(const Bytes& input, const Bytes& key, const Bytes& iv, bool encrypt) {
    // OpenSSL takes lengths as int. Leaving one block of room keeps the padded output within that
    // range too.
    if (key.size() != kAesKeySize || iv.size() != kAesBlockSize || input.size() > INT_MAX - kAesBlockSize) {
        return std::nullopt;
    }
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
        return std::nullopt;
    }
    // Padding adds 1 to 16 bytes when encrypting: 15 bytes become 16, but 16 become 32. One spare
    // block covers the largest case, and the resize below cuts the buffer to what was written.
    Bytes out(input.size() + kAesBlockSize);
    int written = 0;
    int finalWritten = 0;
    // The final call writes the last block right behind the update's output; when decrypting, it
    // also checks and strips the padding.
    if (EVP_CipherUpdate(context.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), out.data() + written, &finalWritten) != 1) {
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(written) + static_cast<size_t>(finalWritten));
    return out;
}

// Answers -1 for anything outside the alphabet, '=' included, which is how decoding refuses
// padding in the wrong place.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

Bytes sha256(std::string_view data) {
    // Sized for OpenSSL's largest digest, then cut to the length reported, 32 bytes here. A
    // failure answers an empty buffer, which the hex form turns into an empty string.
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) return {};
    digest.resize(length);
    return digest;
}

std::string sha256Hex(std::string_view data) { return hex(sha256(data)); }

Bytes hmacSha256(std::string_view key, std::string_view data) {
    Bytes mac(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), bytePointer(data), data.size(), mac.data(),
             &length) == nullptr) {
        return {};
    }
    mac.resize(length);
    return mac;
}

std::string hmacSha256Hex(std::string_view key, std::string_view data) { return hex(hmacSha256(key, data)); }

std::optional<Bytes> aes256CbcEncrypt(const Bytes& plain, const Bytes& key, const Bytes& iv) {
    return aes256Cbc(plain, key, iv, true);
}

std::optional<Bytes> aes256CbcDecrypt(const Bytes& cipher, const Bytes& key, const Bytes& iv) {
    return aes256Cbc(cipher, key, iv, false);
}

std::string base64Encode(const Bytes& data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        const size_t left = data.size() - i;
        // Up to three bytes are packed into 24 bits, with absent ones as zero. The single byte
        // 0x4D gives 0x4D0000, whose first two sextets are 19 and 16, written "TQ==".
        const uint32_t group = static_cast<uint32_t>(data[i]) << 16 |
                               (left > 1 ? static_cast<uint32_t>(data[i + 1]) << 8 : 0) | (left > 2 ? data[i + 2] : 0);
        out += kBase64Alphabet[group >> 18 & 63];
        out += kBase64Alphabet[group >> 12 & 63];
        out += left > 1 ? kBase64Alphabet[group >> 6 & 63] : '=';
        out += left > 2 ? kBase64Alphabet[group & 63] : '=';
    }
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
    // Empty text passes this check and decodes to an empty buffer, not to nullopt.
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding may only end the text: "xx==" or "xxx=".
        const size_t padding = last ? (text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0) : 0;
        uint32_t group = 0;
        // Only the real characters are read. "TQ==" has padding 2, so 19 and 16 rebuild 0x4D0000
        // and one byte comes out; "TQ=A" counts as unpadded and fails on its '='.
        for (size_t j = 0; j < 4 - padding; ++j) {
            const int value = base64Value(text[i + j]);
            if (value < 0) return std::nullopt;
            group |= static_cast<uint32_t>(value) << (18 - 6 * j);
        }
        out.push_back(static_cast<uint8_t>(group >> 16));
        if (padding < 2) out.push_back(static_cast<uint8_t>(group >> 8));
        if (padding < 1) out.push_back(static_cast<uint8_t>(group));
    }
    return out;
}

Bytes pbkdf2Sha256(std::string_view password, const Bytes& salt, int iterations, size_t length) {
    // The length is passed to OpenSSL as an int, hence the upper bound.
    if (iterations < 1 || length == 0 || length > INT_MAX) return {};
    Bytes key(length);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(length), key.data()) != 1) {
        return {};
    }
    return key;
}

Bytes randomBytes(World& world, size_t count) {
    Bytes out(count);
    // An empty request returns before either source is touched, so it does not advance a
    // deterministic World's stream.
    if (count == 0) return out;
    if (world.deterministic()) {
        world.shared<SeededStream>().fill(out);
    } else if (count > INT_MAX || RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
        // Carrying on would hand out predictable keys and salts.
        std::fputs("randomBytes: the system's random generator failed\n", stderr);
        std::abort();
    }
    return out;
}

std::string randomUuid(World& world) {
    Bytes bytes = randomBytes(world, 16);
    // The low four bits stay random: 0xAB becomes 0x4B.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // the standard variant
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (size_t index = 0; index < bytes.size(); ++index) {
        // Hyphens go before bytes 4, 6, 8 and 10, and with 32 digits that makes the 36 characters
        // reserved.
        if (index == 4 || index == 6 || index == 8 || index == 10) text += '-';
        text += digits[bytes[index] >> 4];
        text += digits[bytes[index] & 15];
    }
    return text;
}

std::string hex(const Bytes& data) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (const uint8_t byte : data) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    // The sizes must match before the comparison, which reads a.size() bytes from both texts.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace platform::media::crypto
