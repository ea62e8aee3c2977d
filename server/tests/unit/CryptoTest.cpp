#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "domain/Crypto.hpp"

using namespace kestrun::domain;

TEST(Crypto, SecretTokensCarry256BitsAndDoNotRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string token = newSecretToken();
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
    std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(std::regex_match(newUuid(), form));
}

TEST(Crypto, PasswordHashesAreArgon2idAndSalted) {
    std::string first = hashPassword("richtig-geheim");
    std::string second = hashPassword("richtig-geheim");
    EXPECT_EQ(first.rfind("$argon2id$", 0), 0u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(verifyPassword(first, "richtig-geheim"));
    EXPECT_FALSE(verifyPassword(first, "richtig-geheim "));
    EXPECT_FALSE(verifyPassword("kein hash", "richtig-geheim"));
}
