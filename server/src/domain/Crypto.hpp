#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrun::domain {

// A bearer or mail token: 256 random bits, URL-safe base64 without padding.
std::string newSecretToken();

// URL-safe base64 without padding ("-" and "_" for "+" and "/"), as tokens and JSON web tokens use it.
std::string base64Url(std::string_view bytes);

// HMAC-SHA256 of `message` under `key`: the 32 raw bytes of the code.
std::string hmacSha256(std::string_view key, std::string_view message);

// SHA-256 over bytes that arrive in pieces.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(std::string_view bytes);
    // The digest in lower-case hex; ends the hash.
    std::string hexDigest();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// What the store keeps of a token: its SHA-256, hex encoded. The token itself is never stored.
std::string hashToken(const std::string& token);

// Whether two secrets (or their hashes) are the same, in a time that does not depend on where they differ.
bool sameSecret(std::string_view a, std::string_view b);

// A short random code for invite links: 10 characters of letters and digits.
std::string newInviteCode();

// A random (version 4) UUID in its usual text form.
std::string newUuid();

// Argon2id in libsodium's self-describing string form.
std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& passwordHash, const std::string& password);

}  // namespace kestrun::domain
