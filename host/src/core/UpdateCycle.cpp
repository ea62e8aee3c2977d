/*
 * Performs one update check from start to end: it reads the manifest, compares versions, checks
 * the signed version, downloads the package and verifies it. A failed step ends the run. Problems
 * up to the version comparison are only logged; after it a failure is also emitted as
 * `update-error`. A verified package goes into `slot_`, followed by `update-ready`. `download`
 * bounds the bytes a package may take and emits the progress.
 */
#include "core/UpdateCycle.hpp"

#include <algorithm>
#include <boost/json.hpp>
#include <cctype>
#include <iostream>

#include "core/MinisignVerifier.hpp"
#include "core/SemanticVersion.hpp"

namespace kestrun::host {

namespace {

bool startsWithHttps(const std::string& url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return true;
}

struct Updater {
    SemanticVersion current;
    MinisignVerifier verifier;
};

// Checks the endpoint, the own version and the key before any request, so a bad setting costs no
// network access.
Outcome<Updater> setUp(const UpdaterSettings& settings) {
    using Result = Outcome<Updater>;
    if (settings.endpoint.empty()) return Result::failure("keine Update-Adresse eingestellt");
    if (!startsWithHttps(settings.endpoint)) {
        return Result::failure("Update-Adresse muss https verwenden: " + settings.endpoint);
    }
    auto current = SemanticVersion::parse(settings.currentVersion);
    if (!current) return Result::failure("eigene Version ist ungültig: " + settings.currentVersion);
    auto verifier = MinisignVerifier::fromPublicKey(settings.publicKey);
    if (!verifier) return Result::failure(verifier.error());
    return Updater{*current, std::move(verifier).value()};
}

/// The trusted comment back when it names exactly the `offered` version, otherwise why not.
Outcome<std::string> signedVersionMatches(const std::string& trustedComment, const std::string& offered) {
    using Result = Outcome<std::string>;
    auto signedVersion = versionInTrustedComment(trustedComment);
    if (!signedVersion) return Result::failure(signedVersion.error());
    // Compares the texts, which is stricter than `==` on versions, where build metadata is
    // ignored.
    if (signedVersion.value().text() != offered) {
        return Result::failure("Version im Update-Manifest (" + offered +
                               ") stimmt nicht mit der signierten Version (" + signedVersion.value().text() +
                               ") überein");
    }
    return trustedComment;
}

}  // namespace

void StandardStreamsLog::out(const std::string& line) { std::cout << line << std::endl; }
void StandardStreamsLog::error(const std::string& line) { std::cerr << line << std::endl; }

void UpdateCycle::run() {
    auto updater = setUp(settings_);
    if (!updater) {
        log_.error("Updater konnte nicht initialisiert werden: " + updater.error());
        return;
    }

    auto manifest = http_.getText(settings_.endpoint);
    Outcome<UpdateOffer> offer = manifest ? parseUpdateManifest(manifest.value(), settings_.target)
                                          : Outcome<UpdateOffer>::failure(manifest.error());
    if (!offer) {
        log_.error("Update-Check fehlgeschlagen: " + offer.error());
        return;
    }
    // An equal or older version ends here; by precedence 1.2.0-beta is older than 1.2.0.
    if (!(offer.value().version > updater.value().current)) {
        log_.out("Kein Update verfuegbar, Kestrun ist aktuell.");
        return;
    }
    // A copy, because `offer` is moved into the slot before the last event names the version.
    const std::string offered = offer.value().version.text();
    log_.out("Update verfuegbar: " + settings_.currentVersion + " -> " + offered);

    // The manifest itself is not signed: only the trusted comment says which version was signed, so an
    // older signed package cannot be offered under a newer number. It is checked before the download and
    // again with the package.
    const MinisignVerifier& verifier = updater.value().verifier;
    auto signedComment = verifier.trustedComment(offer.value().signature);
    Outcome<std::string> verified = signedComment ? signedVersionMatches(signedComment.value(), offered)
                                                  : Outcome<std::string>::failure(signedComment.error());
    // Starts as a failure, so that a rejected comment skips both the download and the block that
    // checks the package.
    Outcome<std::vector<std::uint8_t>> downloaded = Outcome<std::vector<std::uint8_t>>::failure("");
    if (verified) {
        downloaded = download(offer.value());
        // A failure in both cases: with a package, the empty text stands only until `verify`
        // replaces it below, so nothing counts as verified before that.
        verified = Outcome<std::string>::failure(downloaded ? "" : downloaded.error());
    }
    if (downloaded) {
        log_.out("Update im Hintergrund geladen, bereit zur Installation.");
        // The comment returned here is compared once more, so success needs both the package
        // signature and the matching version.
        verified = verifier.verify(downloaded.value(), offer.value().signature);
        if (verified) verified = signedVersionMatches(verified.value(), offered);
    }
    if (!verified) {
        events_.emit("update-error", boost::json::serialize(boost::json::value(verified.error())));
        log_.error("Update-Download fehlgeschlagen: " + verified.error());
        return;
    }

    // Stored before the event, so a listener that installs at once finds the package.
    slot_.put(
        PendingUpdate{settings_.currentVersion, std::move(offer).value(), std::move(downloaded).value()});
    events_.emit("update-ready", boost::json::serialize(boost::json::value(offered)));
}

Outcome<std::vector<std::uint8_t>> UpdateCycle::download(const UpdateOffer& offer) {
    using Result = Outcome<std::vector<std::uint8_t>>;
    const std::uint64_t ceiling = settings_.packageCeiling;
    if (offer.size && *offer.size > ceiling) {
        return Result::failure("Update-Paket ist zu groß: " + std::to_string(*offer.size) +
                               " Bytes (höchstens " + std::to_string(ceiling) + " Bytes)");
    }
    // With a ceiling of 500, a margin of 10 and an announced size of 300 the bound is 310; at size
    // 495 it is 500. Without a size the ceiling alone counts.
    const std::uint64_t bound =
        offer.size ? std::min(ceiling, *offer.size + settings_.packageMargin) : ceiling;
    struct TooLarge {};
    std::vector<std::uint8_t> bytes;
    bool tooLarge = false;
    auto downloaded =
        http_.download(offer.url, {"Accept: application/octet-stream"},
                       [&](std::span<const std::uint8_t> chunk, std::optional<std::uint64_t> total) {
                           // Stopped before the bytes are kept, so an endless body never fills the memory.
                           if ((total && *total > bound) || chunk.size() > bound - bytes.size()) {
                               // `bytes` never exceeds `bound`, so the subtraction above cannot
                               // wrap. With a bound of 310 and 300 bytes kept, a chunk of 11 ends
                               // the download.
                               tooLarge = true;
                               // The handler returns nothing, so throwing is its way to stop the
                               // download.
                               throw TooLarge{};
                           }
                           bytes.insert(bytes.end(), chunk.begin(), chunk.end());
                           boost::json::object progress{{"downloaded", bytes.size()}, {"total", nullptr}};
                           if (total) progress["total"] = *total;
                           events_.emit("update-progress", boost::json::serialize(progress));
                       });
    // Asked before the client's result, whose error text would not name the limit.
    if (tooLarge) {
        return Result::failure("Update-Paket ist größer als erlaubt (mehr als " + std::to_string(bound) +
                               " Bytes), Download abgebrochen");
    }
    if (!downloaded) return Result::failure(downloaded.error());
    return bytes;
}

}  // namespace kestrun::host
