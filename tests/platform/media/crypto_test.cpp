#include "platform/media/crypto.h"

#include <gtest/gtest.h>

namespace crypto = platform::media::crypto;
using platform::Bytes;
using platform::bytesOf;

namespace {

Bytes fromBase64(std::string_view text) {
    auto bytes = crypto::base64Decode(text);
    EXPECT_TRUE(bytes.has_value()) << text;
    return bytes.value_or(Bytes{});
}

// The video session service's form: the key is the first 32 characters of a 64-character hex text taken
// as ASCII bytes, the IV the first 16 characters of another. Both texts are SHA-256 hex of pass values.
const std::string kKeyText = "a1c006a2f19c0433718656db3894b12a97ae5de0f24143e76ab561b67c933e51";
const std::string kIvText = "aae8bcac7cc56566d4da3c1720d40b813499fc664432072b81aaf8920c62a8b4";
const Bytes kKey = bytesOf(std::string_view(kKeyText).substr(0, 32));
const Bytes kIv = bytesOf(std::string_view(kIvText).substr(0, 16));

}  // namespace

TEST(Crypto, DigestsMatchPublishedVectors) {
    EXPECT_EQ(crypto::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(crypto::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(crypto::hex(crypto::sha256("abc")), crypto::sha256Hex("abc"));
    // HMAC: RFC 4231 case 2. PBKDF2-SHA256: RFC 7914 section 11.
    EXPECT_EQ(crypto::hmacSha256Hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(crypto::hex(crypto::pbkdf2Sha256("passwd", bytesOf("salt"), 1, 64)),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
}

TEST(Crypto, Pbkdf2RefusesSettingsThatWouldGiveNoKey) {
    EXPECT_TRUE(crypto::pbkdf2Sha256("pw", bytesOf("salt"), 0, 32).empty());
    EXPECT_TRUE(crypto::pbkdf2Sha256("pw", bytesOf("salt"), 1, 0).empty());
}

TEST(Crypto, AesMatchesVectorsPinnedFromTheOpensslCommandLine) {
    // The key text is what the service derives from its pass value.
    ASSERT_EQ(crypto::sha256Hex("video-output-pass"), kKeyText);
    struct Case {
        std::string plain;
        std::string cipherBase64;  // openssl enc -aes-256-cbc -K <hex of key bytes> -iv <hex of iv bytes> | base64
    };
    const Case cases[] = {
        {"session_1_MX4xMjM0NTY3OH4", "6ZsqwKPRSa6WgcPIdzma5VKUw7vbGnhPoGIf1a9MXnc="},
        {"", "Y0U7kIprbpCwvirMcqrLtQ=="},                                       // a whole block of padding
        {"0123456789abcdef", "o+a3KHyEfEAJ3XCRvJ33FRQFF5FE2YOng2k7OTaIvCk="},  // one full block, then padding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const auto cipher = crypto::aes256CbcEncrypt(bytesOf(c.plain), kKey, kIv);
        ASSERT_TRUE(cipher.has_value());
        EXPECT_EQ(crypto::base64Encode(*cipher), c.cipherBase64);
        EXPECT_EQ(crypto::aes256CbcDecrypt(fromBase64(c.cipherBase64), kKey, kIv), bytesOf(c.plain));
    }
}

TEST(Crypto, AesDecryptionAnswersNothingRatherThanGarbage) {
    const Bytes cipher = fromBase64("6ZsqwKPRSa6WgcPIdzma5VKUw7vbGnhPoGIf1a9MXnc=");
    const Bytes wrongKey = bytesOf(crypto::sha256Hex("another-pass").substr(0, 32));
    Bytes damagedLastBlock = cipher;
    damagedLastBlock.back() ^= 0x01;
    const Bytes notWholeBlocks(cipher.begin(), cipher.end() - 1);

    EXPECT_EQ(crypto::aes256CbcDecrypt(cipher, wrongKey, kIv), std::nullopt);
    EXPECT_EQ(crypto::aes256CbcDecrypt(damagedLastBlock, kKey, kIv), std::nullopt);
    EXPECT_EQ(crypto::aes256CbcDecrypt(notWholeBlocks, kKey, kIv), std::nullopt);
    EXPECT_EQ(crypto::aes256CbcDecrypt(Bytes{}, kKey, kIv), std::nullopt);
    // Keys and IVs of the wrong length are refused both ways, never padded or cut.
    const Bytes shortKey(kKey.begin(), kKey.end() - 1);
    const Bytes longIv = bytesOf(std::string_view(kIvText).substr(0, 17));
    EXPECT_EQ(crypto::aes256CbcDecrypt(cipher, shortKey, kIv), std::nullopt);
    EXPECT_EQ(crypto::aes256CbcEncrypt(bytesOf("x"), shortKey, kIv), std::nullopt);
    EXPECT_EQ(crypto::aes256CbcEncrypt(bytesOf("x"), kKey, longIv), std::nullopt);
}

TEST(Crypto, Base64RoundTripsTheRfcVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(crypto::base64Encode(bytesOf(plain)), encoded);
        EXPECT_EQ(crypto::base64Decode(encoded), bytesOf(plain)) << encoded;
    }
    const Bytes everyByte = [] {
        Bytes all;
        for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
        return all;
    }();
    EXPECT_EQ(crypto::base64Decode(crypto::base64Encode(everyByte)), everyByte);
}

TEST(Crypto, Base64RefusesAnythingButTheStrictForm) {
    const char* refused[] = {
        "Zg",          // padding missing
        "Zg=",         // padding short
        "Zm9v\n",      // line break
        " Zm9v",       // blank
        "Zm 9v",       // blank inside
        "Zm9v====",    // a group of padding alone
        "Zg==Zm9v",    // padding before the end
        "Z===",        // three padding characters
        "Zm9-",        // URL-safe alphabet
        "Zm9_",
        "Zm=v",        // padding inside a group
    };
    for (const char* text : refused) EXPECT_EQ(crypto::base64Decode(text), std::nullopt) << text;
}

TEST(Crypto, ConstantTimeEqualsComparesWholeTexts) {
    EXPECT_TRUE(crypto::constantTimeEquals("", ""));
    EXPECT_TRUE(crypto::constantTimeEquals("token-1", "token-1"));
    EXPECT_FALSE(crypto::constantTimeEquals("token-1", "token-2"));
    EXPECT_FALSE(crypto::constantTimeEquals("token", "token-1"));  // a prefix is not equal
    EXPECT_FALSE(crypto::constantTimeEquals(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
    EXPECT_EQ(crypto::hex(Bytes{0x00, 0xff, 0x10, 0xab}), "00ff10ab");
}
