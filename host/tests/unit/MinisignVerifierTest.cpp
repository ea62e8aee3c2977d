/*
 * Checks MinisignVerifier against files signed by the real minisign tool, so the accepted format
 * is not just the one this project writes. Each test loads fixture files, wraps them in base64 as
 * the settings and the manifest carry them, and builds a verifier from a public key file. It then
 * calls verify with a package or trustedComment without one. Refusals are compared by their exact
 * message, which shows which check failed.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <iterator>

#include "core/MinisignVerifier.hpp"

using namespace kestrun::host;

namespace {

// Made once with the minisign tool and a throw-away key: package.bin signed by key.pub's secret key, in
// the default (pre-hashed) and the legacy form.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(KESTRUN_HOST_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string base64(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts the closing NUL, which must not stay in the string: 3 bytes need 5
    // places, 4 characters and the NUL.
    out.pop_back();
    return out;
}

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

MinisignVerifier verifierFor(const std::string& keyFile) {
    auto verifier = MinisignVerifier::fromPublicKey(base64(fixture(keyFile)));
    EXPECT_TRUE(verifier.ok()) << verifier.error();
    // Moves the verifier out of the result instead of copying it.
    return std::move(verifier).value();
}

}  // namespace

TEST(MinisignVerifier, PublicKeySettingIsTheBase64OfTheKeyFile) {
    // Base64 turns every 3 bytes, or a last partial group, into 4 characters, so 152 characters
    // mean 38 groups and a key file of 112 to 114 bytes.
    EXPECT_EQ(base64(fixture("key.pub")).size(), 152U);
}

TEST(MinisignVerifier, AcceptsSignaturesMadeByTheMinisignTool) {
    auto verifier = verifierFor("key.pub");
    for (const char* signature : {"package.bin.minisig", "package.bin.legacy.minisig"}) {
        // The same verifier checks both forms one after the other, so a check must leave nothing
        // behind that affects the next.
        auto result = verifier.verify(bytes(fixture("package.bin")), base64(fixture(signature)));
        EXPECT_TRUE(result.ok()) << signature << ": " << result.error();
    }
}

TEST(MinisignVerifier, RefusesTamperingWrongKeysAndBrokenSignatures) {
    const std::string package = fixture("package.bin");
    const std::string signature = fixture("package.bin.minisig");
    std::string tampered = package;
    // Flips a single bit and keeps the length, so only the signature can tell the packages apart.
    tampered[8] ^= 0x01;
    std::string relabelled = signature;
    // Swaps 7 characters for 7 others inside the trusted comment. The package and its own
    // signature still match, so the refusal must come from the second signature, which covers the
    // comment.
    relabelled.replace(relabelled.find("kestrun test package"), 7, "KESTRUN");
    std::string cutShort = signature.substr(0, signature.find("trusted comment"));

    struct Case {
        const char* name;
        const char* key;
        std::string package;
        std::string signatureBase64;
        const char* error;
    };
    // The messages also fix which check speaks first: a signature by another key is reported as
    // such and not as an invalid signature. The two tampered cases cover both the pre-hashed and
    // the legacy form.
    const Case cases[] = {
        {"tampered package", "key.pub", tampered, base64(signature),
         "Signatur des Update-Pakets ist ungültig"},
        {"tampered legacy", "key.pub", tampered, base64(fixture("package.bin.legacy.minisig")),
         "Signatur des Update-Pakets ist ungültig"},
        {"wrong key", "other-key.pub", package, base64(signature),
         "Signatur stammt von einem anderen Schlüssel"},
        {"changed trusted comment", "key.pub", package, base64(relabelled),
         "Vertrauenswürdiger Kommentar der Signatur ist ungültig"},
        {"not base64", "key.pub", package, "%%%", "Signatur ist kein gültiges Base64"},
        {"missing lines", "key.pub", package, base64(cutShort), "Signatur ist keine minisign-Signaturdatei"},
        {"plain text", "key.pub", package, base64("hello\nworld\n"),
         "Signatur ist keine minisign-Signaturdatei"},
    };
    for (const auto& c : cases) {
        auto result = verifierFor(c.key).verify(bytes(c.package), c.signatureBase64);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
    }
}

TEST(MinisignVerifier, RefusesAKeyThatIsNoMinisignKey) {
    // Tried are text that is no base64, a key file whose key line is too short, and a short key
    // text without a comment line.
    for (const std::string& key :
         {std::string("%%%"), base64("untrusted comment: x\nAAAA\n"), base64("RWSo8es02r1i")}) {
        EXPECT_FALSE(MinisignVerifier::fromPublicKey(key).ok()) << key;
    }
}

TEST(MinisignVerifier, ReadsTheTrustedCommentWithoutThePackage) {
    const std::string signature = fixture("package.bin.minisig");
    for (const char* file : {"package.bin.minisig", "package.bin.legacy.minisig"}) {
        auto comment = verifierFor("key.pub").trustedComment(base64(fixture(file)));
        ASSERT_TRUE(comment.ok()) << file << ": " << comment.error();
        EXPECT_EQ(comment.value(), "kestrun test package") << file;
        // verify returns the same trusted comment on success, so a caller can compare what it read
        // before the download with what was verified after it.
        auto verified = verifierFor("key.pub").verify(bytes(fixture("package.bin")), base64(fixture(file)));
        ASSERT_TRUE(verified.ok()) << file;
        EXPECT_EQ(verified.value(), "kestrun test package") << file;
    }
    std::string relabelled = signature;
    // Even without the package a changed comment must be refused, since the comment's signature
    // covers the package signature and the comment, both of which are in the signature file.
    relabelled.replace(relabelled.find("kestrun test package"), 7, "KESTRUN");
    struct Case {
        const char* key;
        std::string signatureBase64;
        const char* error;
    };
    const Case cases[] = {
        {"key.pub", base64(relabelled), "Vertrauenswürdiger Kommentar der Signatur ist ungültig"},
        {"other-key.pub", base64(signature), "Signatur stammt von einem anderen Schlüssel"},
        {"key.pub", "%%%", "Signatur ist kein gültiges Base64"},
        {"key.pub", base64("hello\nworld\n"), "Signatur ist keine minisign-Signaturdatei"},
    };
    for (const auto& c : cases) {
        auto comment = verifierFor(c.key).trustedComment(c.signatureBase64);
        ASSERT_FALSE(comment.ok()) << c.error;
        EXPECT_EQ(comment.error(), c.error);
    }
}
