/*
 * Opens a sealed answer and escapes query values, doing each cipher step with the platform's
 * general crypto functions instead of the video service's own cipher code.
 */
#include "tests/platform/video/video_session_test_client.h"

#include <cstdio>

#include "platform/media/crypto.h"

namespace tandivo::test {
namespace crypto = platform::media::crypto;

std::optional<std::string> openAnswer(const std::string& sealed, const std::string& outputPass, const std::string& checksum) {
    const auto cipher = crypto::base64Decode(sealed);
    if (!cipher) return std::nullopt;
    // The hex text itself serves as key, not the bytes it stands for: 32 characters make the 32
    // bytes of an AES-256 key, and 16 make the IV's single block.
    const std::string keyText = crypto::sha256Hex(outputPass).substr(0, 32);
    const std::string ivText = crypto::sha256Hex(checksum).substr(0, 16);
    const auto plain = crypto::aes256CbcDecrypt(*cipher, platform::bytesOf(keyText), platform::bytesOf(ivText));
    if (!plain) return std::nullopt;
    return platform::textOf(*plain);
}

std::string percentEncoded(std::string_view value) {
    std::string encoded;
    // Unsigned, so that a byte such as 0xE9 gives %E9 and is not sign-extended to a negative
    // number.
    for (const unsigned char c : value) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alphanumeric || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            // Room for three characters and the closing null, as in %20 for a space.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        }
    }
    return encoded;
}

}  // namespace tandivo::test
