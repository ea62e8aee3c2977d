/*
 * Decodes minisign key and signature files and checks Ed25519 signatures with libsodium. A
 * verifier comes from `fromPublicKey` and holds one key with its id; `readSignature` takes a
 * signature file apart and rejects wrong shapes and foreign key ids before any cryptographic
 * check. `trustedComment` then checks only the comment, while `verify` checks the package bytes
 * first and the comment after. Inputs are base64 twice over: the whole file is encoded, and so are
 * the key and signature lines inside it.
 */
#include "core/MinisignVerifier.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace kestrun::host {

namespace {

// Algorithm, key id and key make 42 bytes; a signature line has 74. The offsets 2 and 10 used
// below follow from this layout.
constexpr std::size_t kKeyLineBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureLineBytes = 2 + 8 + 64;
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";

// Blank lines are kept, because the callers go by position; a final newline adds no extra line, so
// "a\r\nb\n" gives "a" and "b".
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        result.push_back(std::move(line));
        start = end + 1;
    }
    return result;
}

bool ensureSodium() {
    // Runs once, even when several threads arrive together; `sodium_init` returns 1, which is no
    // error, when the library was set up already.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

Outcome<std::string> decodeBase64(const std::string& text) {
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // With an end pointer given, libsodium reports success even when it stops at a foreign
    // character, so the pointer must have reached the end of the text. Line breaks are skipped.
    if (!ensureSodium() ||
        sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), "\r\n", &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return Outcome<std::string>::failure("kein gültiges Base64");
    }
    bytes.resize(length);
    return bytes;
}

Outcome<MinisignVerifier> MinisignVerifier::fromPublicKey(const std::string& publicKeyBase64) {
    using Result = Outcome<MinisignVerifier>;
    auto file = decodeBase64(publicKeyBase64);
    if (!file) return Result::failure("Öffentlicher Schlüssel ist " + file.error());
    auto keyLines = lines(file.value());
    if (keyLines.size() < 2 || !keyLines[0].starts_with(kUntrustedPrefix)) {
        return Result::failure("Öffentlicher Schlüssel ist keine minisign-Schlüsseldatei");
    }
    auto key = decodeBase64(keyLines[1]);
    if (!key || key.value().size() != kKeyLineBytes || key.value().compare(0, 2, "Ed") != 0) {
        return Result::failure("Öffentlicher Schlüssel ist keine minisign-Schlüsseldatei");
    }
    MinisignVerifier verifier;
    std::memcpy(verifier.keyId_.data(), key.value().data() + 2, 8);
    std::memcpy(verifier.publicKey_.data(), key.value().data() + 10, 32);
    return verifier;
}

Outcome<MinisignVerifier::Signature> MinisignVerifier::readSignature(
    const std::string& signatureBase64) const {
    using Result = Outcome<Signature>;
    auto file = decodeBase64(signatureBase64);
    if (!file) return Result::failure("Signatur ist " + file.error());
    auto signatureLines = lines(file.value());
    if (signatureLines.size() < 4 || !signatureLines[0].starts_with(kUntrustedPrefix) ||
        !signatureLines[2].starts_with(kTrustedPrefix)) {
        return Result::failure("Signatur ist keine minisign-Signaturdatei");
    }
    auto signature = decodeBase64(signatureLines[1]);
    auto global = decodeBase64(signatureLines[3]);
    if (!signature || signature.value().size() != kSignatureLineBytes || !global ||
        global.value().size() != crypto_sign_BYTES) {
        return Result::failure("Signatur ist keine minisign-Signaturdatei");
    }
    const std::string& raw = signature.value();
    std::string algorithm = raw.substr(0, 2);
    if (algorithm != "Ed" && algorithm != "ED") return Result::failure("Unbekanntes Signaturverfahren");
    // The id is only a label, but comparing it gives a clearer error than a failed signature check
    // would.
    if (std::memcmp(raw.data() + 2, keyId_.data(), keyId_.size()) != 0) {
        return Result::failure("Signatur stammt von einem anderen Schlüssel");
    }
    // The prefix is cut off because the signed text does not include it.
    return Signature{raw, signatureLines[2].substr(kTrustedPrefix.size()), global.value()};
}

bool MinisignVerifier::commentHolds(const Signature& signature) const {
    // The 64 bytes are the package signature without algorithm and key id; signing them along with
    // the comment ties the comment to this one package signature.
    std::string signedComment = signature.raw.substr(10, 64) + signature.trustedComment;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.global.data()),
                                       reinterpret_cast<const unsigned char*>(signedComment.data()),
                                       signedComment.size(), publicKey_.data()) == 0;
}

// Success says nothing about the package itself; `verify` is needed for that.
Outcome<std::string> MinisignVerifier::trustedComment(const std::string& signatureBase64) const {
    using Result = Outcome<std::string>;
    auto signature = readSignature(signatureBase64);
    if (!signature) return Result::failure(signature.error());
    if (!commentHolds(signature.value())) {
        return Result::failure("Vertrauenswürdiger Kommentar der Signatur ist ungültig");
    }
    return signature.value().trustedComment;
}

Outcome<std::string> MinisignVerifier::verify(std::span<const std::uint8_t> data,
                                              const std::string& signatureBase64) const {
    using Result = Outcome<std::string>;
    auto signature = readSignature(signatureBase64);
    if (!signature) return Result::failure(signature.error());
    const std::string& raw = signature.value().raw;
    const auto* signatureBytes = reinterpret_cast<const unsigned char*>(raw.data() + 10);

    int checked;
    if (raw.compare(0, 2, "ED") == 0) {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        // The digest must have the full 64 bytes, since the signature was made over exactly that
        // length.
        crypto_generichash(digest, sizeof digest, data.data(), data.size(), nullptr, 0);
        checked = crypto_sign_verify_detached(signatureBytes, digest, sizeof digest, publicKey_.data());
    } else {
        checked = crypto_sign_verify_detached(signatureBytes, data.data(), data.size(), publicKey_.data());
    }
    if (checked != 0) return Result::failure("Signatur des Update-Pakets ist ungültig");
    if (!commentHolds(signature.value())) {
        return Result::failure("Vertrauenswürdiger Kommentar der Signatur ist ungültig");
    }
    return signature.value().trustedComment;
}

}  // namespace kestrun::host
