#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/Outcome.hpp"

namespace kestrun::host {

/// Checks update packages against one minisign public key. Both signature kinds are accepted: the
/// pre-hashed default (Ed25519 over the BLAKE2b-512 digest of the file) and the older one over the file
/// itself. The trusted comment is verified as well, so a signature file cannot be re-labelled.
class MinisignVerifier {
  public:
    /// `publicKeyBase64` is the base64 form of a whole public-key file (comment line and key line).
    static Outcome<MinisignVerifier> fromPublicKey(const std::string& publicKeyBase64);

    /// `signatureBase64` is the base64 form of a whole signature file. The result is the verified trusted
    /// comment on success, otherwise the reason.
    Outcome<std::string> verify(std::span<const std::uint8_t> data, const std::string& signatureBase64) const;

    /// The trusted comment of a signature file of this key, checked without the package, so the signed
    /// version is known before anything is downloaded.
    Outcome<std::string> trustedComment(const std::string& signatureBase64) const;

  private:
    struct Signature {
        std::string raw;  ///< algorithm, key id and the signature over the package
        std::string trustedComment;
        std::string global;  ///< the signature over `raw`'s signature and the trusted comment
    };
    Outcome<Signature> readSignature(const std::string& signatureBase64) const;
    bool commentHolds(const Signature& signature) const;

    MinisignVerifier() = default;
    std::array<std::uint8_t, 8> keyId_{};
    std::array<std::uint8_t, 32> publicKey_{};
};

/// Standard base64 (with padding) to bytes; empty when the text is not base64.
Outcome<std::string> decodeBase64(const std::string& text);

}  // namespace kestrun::host
