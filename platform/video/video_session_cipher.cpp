#include "platform/video/video_session_cipher.h"

#include "platform/media/crypto.h"

namespace platform::video {
namespace crypto = platform::media::crypto;
namespace {

// The protocol takes key and IV as the ASCII bytes of the leading hex characters, not as the digest bytes.
Bytes hexPrefixBytes(std::string_view text, size_t count) {
    const std::string digest = crypto::sha256Hex(text);
    return bytesOf(std::string_view(digest).substr(0, count));
}

}  // namespace

std::string requestChecksum(std::string_view subject, int64_t timestampMs, std::string_view inputPass,
                            std::string_view userId) {
    std::string text;
    text.append(subject).append("_").append(std::to_string(timestampMs)).append("_");
    text.append(inputPass).append("_").append(userId);
    return crypto::sha256Hex(text);
}

std::optional<std::string> sealAnswer(const std::string& value, const std::optional<std::string>& outputPass,
                                      const std::string& checksum) {
    if (!outputPass) return value;
    const auto cipher = crypto::aes256CbcEncrypt(bytesOf(value), hexPrefixBytes(*outputPass, 32), hexPrefixBytes(checksum, 16));
    if (!cipher) return std::nullopt;
    return crypto::base64Encode(*cipher);
}

}  // namespace platform::video
