/*
 * Provides random tokens, codes and ids, hashes, and password checks on top of libsodium, with
 * OpenSSL used for HMAC alone. Functions that need libsodium call ensureSodium first, so callers
 * have no start-up step to remember.
 */
#include "domain/Crypto.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include <array>
#include <stdexcept>

namespace kestrun::domain {
namespace {

void ensureSodium() {
    // Runs once, even with several threads. sodium_init returns 1 when the library was already
    // initialised, so only negative values are failures.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

std::string newSecretToken() {
    ensureSodium();
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // 32 random bytes become 43 characters.
    return base64Url(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string base64Url(std::string_view bytes) {
    ensureSodium();
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), variant);
    // The encoded length includes a terminating zero, which is cut off here: 32 bytes need a
    // buffer of 44 and leave 43 characters.
    text.resize(text.find('\0'));
    return text;
}

std::string hmacSha256(std::string_view key, std::string_view message) {
    // An empty key is a valid key; OpenSSL only needs a pointer it may read nothing from.
    static const unsigned char kNoKey = 0;
    const void* keyBytes = key.empty() ? &kNoKey : static_cast<const void*>(key.data());
    std::array<unsigned char, EVP_MAX_MD_SIZE> code{};
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), code.data(),
             &length) == nullptr) {
        throw std::runtime_error("HMAC-SHA256 failed");
    }
    // Returns raw bytes, not hex. The buffer fits OpenSSL's largest digest, so `length` marks the
    // 32 bytes in use.
    return std::string(reinterpret_cast<const char*>(code.data()), length);
}

struct Sha256::State {
    crypto_hash_sha256_state sodium;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    ensureSodium();
    crypto_hash_sha256_init(&state_->sodium);
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    crypto_hash_sha256_update(&state_->sodium, reinterpret_cast<const unsigned char*>(bytes.data()),
                              bytes.size());
}

// Finishes the hash state, so call it once and add no more bytes afterwards.
std::string Sha256::hexDigest() {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&state_->sodium, digest.data());
    // Two digits per byte plus the terminating zero that sodium_bin2hex writes: 65 characters, 64
    // after pop_back.
    std::string hex(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

bool sameSecret(std::string_view a, std::string_view b) {
    ensureSodium();
    // sodium_memcmp takes equally long wherever the bytes differ, so timing does not tell how much
    // of a guess matched. It needs equal lengths, hence the size check first.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Unlike hashPassword it uses no salt: the same token gives the same digest, which can thus serve
// as a lookup key.
std::string hashToken(const std::string& token) {
    Sha256 hash;
    hash.update(token);
    return hash.hexDigest();
}

std::string newInviteCode() {
    ensureSodium();
    // Leaves out l, I, O, 0 and 1, which are easily confused when read or typed.
    static constexpr char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    constexpr std::uint32_t size = sizeof(alphabet) - 1;
    std::string code;
    for (int i = 0; i < 10; ++i) code += alphabet[randombytes_uniform(size)];
    return code;
}

std::string newUuid() {
    ensureSodium();
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // Sets the version (4) and variant bits of a random UUID: 0xAB becomes 0x4B here, and 0xFF
    // becomes 0xBF below.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::string hashPassword(const std::string& password) {
    ensureSodium();
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("out of memory while hashing a password");
    }
    // The text holds salt and cost settings beside the hash, so verifyPassword needs nothing else.
    return std::string(out.data());
}

bool verifyPassword(const std::string& passwordHash, const std::string& password) {
    ensureSodium();
    return crypto_pwhash_str_verify(passwordHash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace kestrun::domain
