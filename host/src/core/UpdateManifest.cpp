#include "core/UpdateManifest.hpp"

#include <boost/json.hpp>
#include <sstream>

namespace kestrun::host {

namespace json = boost::json;

namespace {

// A value of another type counts as absent, so a numeric "notes" is dropped silently while a
// numeric "version" fails the manifest.
std::optional<std::string> optionalText(const json::object& object, const char* key) {
    const json::value* value = object.if_contains(key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return std::string(value->get_string());
}

}  // namespace

Outcome<UpdateOffer> parseUpdateManifest(const std::string& text, const std::string& target) {
    using Result = Outcome<UpdateOffer>;
    boost::system::error_code error;
    json::value document = json::parse(text, error);
    if (error) return Result::failure("Update-Manifest ist kein gültiges JSON: " + error.message());
    if (!document.is_object()) return Result::failure("Update-Manifest ist kein JSON-Objekt");
    const json::object& manifest = document.get_object();

    auto versionText = optionalText(manifest, "version");
    if (!versionText) return Result::failure("Update-Manifest enthält kein Feld \"version\"");
    auto version = SemanticVersion::parse(*versionText);
    if (!version) return Result::failure("Update-Manifest nennt keine gültige Version: " + *versionText);

    const json::object* entry = nullptr;
    if (const json::value* platforms = manifest.if_contains("platforms");
        platforms && platforms->is_object()) {
        if (const json::value* found = platforms->get_object().if_contains(target);
            found && found->is_object()) {
            entry = &found->get_object();
        }
    }
    if (entry == nullptr && manifest.contains("url") && manifest.contains("signature")) entry = &manifest;
    if (entry == nullptr) return Result::failure("Update-Manifest enthält kein Paket für " + target);

    auto url = optionalText(*entry, "url");
    auto signature = optionalText(*entry, "signature");
    if (!url || !signature) {
        return Result::failure("Update-Manifest: Paket für " + target + " ohne \"url\" oder \"signature\"");
    }
    std::optional<std::uint64_t> size;
    if (const json::value* declared = entry->if_contains("size"); declared && !declared->is_null()) {
        if (declared->is_uint64()) {
            size = declared->get_uint64();
        } else if (declared->is_int64() && declared->get_int64() >= 0) {
            size = static_cast<std::uint64_t>(declared->get_int64());
        } else {
            return Result::failure("Update-Manifest: \"size\" des Pakets für " + target +
                                   " ist keine ganze Zahl ab 0");
        }
    }
    return UpdateOffer{*version,
                       optionalText(manifest, "notes"),
                       optionalText(manifest, "pub_date"),
                       *url,
                       *signature,
                       target,
                       text,
                       size};
}

Outcome<SemanticVersion> versionInTrustedComment(const std::string& trustedComment) {
    using Result = Outcome<SemanticVersion>;
    constexpr std::string_view prefix = "version:";
    std::istringstream tokens(trustedComment);
    std::optional<SemanticVersion> found;
    for (std::string token; tokens >> token;) {
        if (!token.starts_with(prefix)) continue;
        auto version = SemanticVersion::parse(std::string_view(token).substr(prefix.size()));
        // Two versions in one comment leave it open which package was signed.
        if (!version || found) {
            return Result::failure("Signatur nennt keine eindeutige gültige Version: " + trustedComment);
        }
        found = version;
    }
    if (!found) return Result::failure("Signatur nennt keine Version des Update-Pakets");
    return *found;
}

}  // namespace kestrun::host
