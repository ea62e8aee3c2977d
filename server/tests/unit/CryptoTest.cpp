/*
 * Exercises the crypto helpers in two ways. Random results (tokens, UUIDs, salted password hashes)
 * can only be checked for their shape and for differing from each other. Deterministic ones (token
 * hash, base64url, HMAC) are compared with fixed expected texts.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "domain/Crypto.hpp"

using namespace kestrun::domain;

TEST(Crypto, SecretTokensCarry256BitsAndDoNotRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string token = newSecretToken();
        // 32 bytes are 256 bits; at 6 bits a letter they need 43 letters without padding, as 42
        // would hold only 252.
        EXPECT_TRUE(std::regex_match(token, std::regex("[A-Za-z0-9_-]{43}"))) << token;
        EXPECT_TRUE(seen.insert(token).second);
    }
}

TEST(Crypto, TokenHashIsStableSha256AndNotTheToken) {
    // SHA-256 of "abc", a published test vector.
    EXPECT_EQ(hashToken("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::string token = newSecretToken();
    EXPECT_EQ(hashToken(token), hashToken(token));
    EXPECT_NE(hashToken(token), hashToken(token + "x"));
    EXPECT_EQ(hashToken(token).find(token), std::string::npos);
}

TEST(Crypto, UuidsAreVersionFour) {
    // The fixed 4 is the version digit, and [89ab] are the digits whose top two bits are the
    // variant 10. Upper-case hex does not match.
    std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(std::regex_match(newUuid(), form));
}

TEST(Crypto, PasswordHashesAreArgon2idAndSalted) {
    std::string first = hashPassword("richtig-geheim");
    // The same password again: only a fresh salt can make the two hashes differ.
    std::string second = hashPassword("richtig-geheim");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(first.rfind("$argon2id$", 0), 0u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(verifyPassword(first, "richtig-geheim"));
    // The trailing blank counts, so passwords are compared untrimmed. A text that is no encoded
    // hash gives false, not an exception.
    EXPECT_FALSE(verifyPassword(first, "richtig-geheim "));
    EXPECT_FALSE(verifyPassword("kein hash", "richtig-geheim"));
}

TEST(Crypto, Base64UrlHasNoPaddingAndUrlSafeLetters) {
    struct Case {
        // A std::string with an explicit length can hold a NUL byte; one made from a plain literal
        // would end there.
        std::string bytes;
        std::string text;
    };
    // Expected texts from Python: base64.urlsafe_b64encode(bytes).rstrip(b"=").
    const std::vector<Case> cases = {
        {"", ""},
        {"f", "Zg"},
        {"fo", "Zm8"},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg"},
        {std::string(1, '\0'), "AA"},
        {"\xfb\xff", "-_8"},  // "+/8=" in the standard alphabet
        {"\xff\xfe\xfd", "__79"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64Url(c.bytes), c.text);
    }
}

TEST(Crypto, HmacSha256MatchesIndependentVectors) {
    struct Case {
        std::string key;
        std::string message;
        std::string hex;
    };
    // Expected codes from Python: hmac.new(key, message, hashlib.sha256).hexdigest(). The last two are
    // also RFC 4231 test cases 2 and 6 (a key longer than a SHA-256 block is hashed first).
    const std::vector<Case> cases = {
        {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string code = hmacSha256(c.key, c.message);
        // The code is 32 raw bytes, not hex, so it is spelled out below for the comparison.
        ASSERT_EQ(code.size(), 32u);
        std::string hex;
        // Unsigned, because a negative char would give a negative index. Byte 0x5b becomes "5"
        // from its high half, then "b".
        for (unsigned char byte : code)
            hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
        EXPECT_EQ(hex, c.hex);
    }
}
