/*
 * Checks how the JSON text of an update manifest plus a target name becomes either an offer or a
 * German error text. The tests need no files or network: each passes literal manifests to
 * parseUpdateManifest, asserts ok(), then compares the fields of value() or the text of error().
 * Together they fix where the package is looked up, which faults get which message, and how the
 * optional size is read.
 */
#include <gtest/gtest.h>

#include "core/UpdateManifest.hpp"

using namespace kestrun::host;

// The top-level url and signature are present here as decoys: the entry under the requested target
// has to win over them.
TEST(UpdateManifest, TakesThePackageOfThisTargetFromPlatforms) {
    auto offer = parseUpdateManifest(R"({
        "version": "0.1.38", "notes": "Fehlerbehebungen", "pub_date": "2025-01-02T03:04:05Z",
        "url": "https://top.example/ignored", "signature": "ignored",
        "platforms": {
            "windows-x86_64": {"url": "https://u.example/k.exe", "signature": "d2lu"},
            "linux-x86_64": {"url": "https://u.example/k.AppImage", "signature": "bGludXg="}}})",
                                     "linux-x86_64");
    ASSERT_TRUE(offer.ok()) << offer.error();
    EXPECT_EQ(offer.value().version.text(), "0.1.38");
    EXPECT_EQ(offer.value().url, "https://u.example/k.AppImage");
    EXPECT_EQ(offer.value().signature, "bGludXg=");
    EXPECT_EQ(offer.value().notes, "Fehlerbehebungen");
    EXPECT_EQ(offer.value().pubDate, "2025-01-02T03:04:05Z");
    EXPECT_EQ(offer.value().target, "linux-x86_64");
}

// The platforms object has an entry for another target only, so the lookup for linux-x86_64 moves
// on to the top-level pair.
TEST(UpdateManifest, FallsBackToTopLevelUrlAndSignature) {
    auto offer = parseUpdateManifest(
        R"({"version":"1.0.0","url":"https://u.example/p.tar.gz","signature":"c2ln","platforms":{"windows-x86_64":{}}})",
        "linux-x86_64");
    ASSERT_TRUE(offer.ok()) << offer.error();
    EXPECT_EQ(offer.value().url, "https://u.example/p.tar.gz");
    EXPECT_EQ(offer.value().signature, "c2ln");
    // A manifest without "notes" is still accepted; the field then tests as false.
    EXPECT_FALSE(offer.value().notes);
}

TEST(UpdateManifest, FailsWithoutAPackageOrAVersion) {
    struct Case {
        const char* manifest;
        const char* error;
    };
    // The texts are compared whole, so rewording a message means changing it here too. An entry
    // for the target that lacks its signature gets a different message from a manifest without any
    // complete package.
    const Case cases[] = {
        {R"({"version":"0.1.38","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
         "Update-Manifest enthält kein Paket für linux-x86_64"},
        {R"({"version":"0.1.38","url":"https://u.example/p"})",
         "Update-Manifest enthält kein Paket für linux-x86_64"},
        {R"({"version":"0.1.38","platforms":{"linux-x86_64":{"url":"u"}}})",
         "Update-Manifest: Paket für linux-x86_64 ohne \"url\" oder \"signature\""},
        {R"({"url":"u","signature":"s"})", "Update-Manifest enthält kein Feld \"version\""},
        {R"({"version":"neu","url":"u","signature":"s"})",
         "Update-Manifest nennt keine gültige Version: neu"},
        {R"([1,2])", "Update-Manifest ist kein JSON-Objekt"},
        {R"({"version":"1.0.0","url":"u","signature":"s","size":-1})",
         "Update-Manifest: \"size\" des Pakets für linux-x86_64 ist keine ganze Zahl ab 0"},
        {R"({"version":"1.0.0","url":"u","signature":"s","size":"12"})",
         "Update-Manifest: \"size\" des Pakets für linux-x86_64 ist keine ganze Zahl ab 0"},
        {R"({"version":"1.0.0","url":"u","signature":"s","size":1.5})",
         "Update-Manifest: \"size\" des Pakets für linux-x86_64 ist keine ganze Zahl ab 0"},
    };
    for (const auto& [manifest, error] : cases) {
        auto offer = parseUpdateManifest(manifest, "linux-x86_64");
        ASSERT_FALSE(offer.ok()) << manifest;
        EXPECT_EQ(offer.error(), error);
    }
    // The text is cut off after the colon. What follows the prefix is left open, so only the start
    // of the message is compared.
    auto broken = parseUpdateManifest("{\"version\":", "linux-x86_64");
    ASSERT_FALSE(broken.ok());
    EXPECT_TRUE(broken.error().starts_with("Update-Manifest ist kein gültiges JSON: ")) << broken.error();
}

TEST(UpdateManifest, ReadsTheOptionalSizeOfThePackage) {
    struct Case {
        const char* manifest;
        std::optional<std::uint64_t> size;
    };
    // Zero is a stated size and differs from an absent one, while null counts as absent.
    // 18446744073709551615 is 2^64-1, the largest std::uint64_t; a double would round it to 2^64,
    // so it must be read as an integer.
    const Case cases[] = {
        {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"u","signature":"s","size":1234}}})", 1234},
        {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"u","signature":"s","size":0}}})", 0},
        {R"({"version":"1.0.0","url":"u","signature":"s","size":18446744073709551615})",
         18446744073709551615ULL},
        {R"({"version":"1.0.0","url":"u","signature":"s"})", std::nullopt},
        {R"({"version":"1.0.0","url":"u","signature":"s","size":null})", std::nullopt},
    };
    for (const auto& [manifest, size] : cases) {
        auto offer = parseUpdateManifest(manifest, "linux-x86_64");
        ASSERT_TRUE(offer.ok()) << manifest << ": " << offer.error();
        EXPECT_EQ(offer.value().size, size) << manifest;
    }
}
