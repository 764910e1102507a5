// The checksum and the sealed answer against vectors made with the OpenSSL command line. The client of
// the service must reproduce these exactly; they are pinned here for it.
#include "platform/video/video_session_cipher.h"

#include <gtest/gtest.h>

#include "tests/platform/video/video_session_test_client.h"

namespace tandivo::test {
namespace {

using platform::video::requestChecksum;
using platform::video::sealAnswer;

// checksum: echo -n "<subject>_<timestamp>_<input pass>_<user id>" | openssl dgst -sha256
// sealed:   echo -n "<plain>" | openssl enc -aes-256-cbc -K <hex of the 32 key characters>
//               -iv <hex of the 16 IV characters> | base64 -w0
// where the key characters are the first 32 of hex SHA-256(output pass) and the IV characters the first
// 16 of hex SHA-256(checksum).
struct Vector {
    const char* request;
    std::string subject;
    int64_t timestamp;
    std::string inputPass;
    std::string userId;
    std::string checksum;
    std::string outputPass;
    std::string plain;
    std::string sealed;
};

const Vector kVectors[] = {
    {"session", "-Nconv0001", 1765584000000, "session-in-pass", "uid_alice",
     "1642f32f031cef74b9c57ec330c8d076704ddc52e45cbc624078fe4378182d01",  // key text 2270b7a69e6462b7fe92d16f28d2e2ba, iv text d7deb6262fc6478f
     "session-out-pass", "4f1c2b9e8d7a60135a2e9c7b1d3f5e08",
     "M0587SdIYSFDaOLXY6Wt2vdDe+xmds6qTq5lH3qSfbqoGGZlxuUbB96ia9fJ1q7M"},
    {"token", "9b2f6c1e0d8a4735b1e2c3d4f5a60718", 1765584012345, "token-in-pass", "uid_bob",
     "2297bedbeb830e11f6607806f8133292cbdf502cced00e236bf903bf3717ae7b",  // key text 65b50f4250e73a5afef71d6a16cea352, iv text 523f53d623aa7254
     "token-out-pass", "c1e0a9f2b3d47586a7b8c9d0e1f20314253647586970a1b2c3d4e5f607182930",
     "PHvuz4a+mCGp7YGE/UTToTeS32juW8XDvybkgz8OYEGBPbELa6pSQudMnL7ycj/CdtfFriNr4v5uM2jP98S4GBBL1fYsKUCsTjVhXFTHepU="},
};

TEST(VideoSessionCipher, MatchesTheOpensslVectors) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.request);
        EXPECT_EQ(requestChecksum(v.subject, v.timestamp, v.inputPass, v.userId), v.checksum);
        EXPECT_EQ(sealAnswer(v.plain, v.outputPass, v.checksum), v.sealed);
        EXPECT_EQ(openAnswer(v.sealed, v.outputPass, v.checksum), v.plain);
    }
}

TEST(VideoSessionCipher, WithoutPassesTheChecksumHasAnEmptyFieldAndTheValueGoesPlain) {
    // echo -n "-Nconv0001_1765584000000__uid_alice" | openssl dgst -sha256: two underscores side by side.
    EXPECT_EQ(requestChecksum("-Nconv0001", 1765584000000, "", "uid_alice"),
              "82b3a2745f76b5d5e9f023e48fd81be941de07ffad79f14aaa3064133ed58492");
    // Passed on as it is, even when it would read as Base64.
    for (const std::string value : {"4f1c2b9e8d7a60135a2e9c7b1d3f5e08", "Y0U7kIprbpCwvirMcqrLtQ==", ""}) {
        EXPECT_EQ(sealAnswer(value, std::nullopt, kVectors[0].checksum), value);
    }
}

}  // namespace
}  // namespace tandivo::test
