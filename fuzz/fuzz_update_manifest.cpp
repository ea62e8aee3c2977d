// An update manifest as the update server answers it, read for the Linux package.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/UpdateManifest.hpp"

using namespace kestrun::host;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto offer = parseUpdateManifest(text, "linux-x86_64");
    if (offer) {
        // An offer names a version that reads back as itself.
        auto again = SemanticVersion::parse(offer.value().version.text());
        if (!again || !(*again == offer.value().version)) abort();
    }
    // The same bytes as a signature's trusted comment: a version found is one the text spells out.
    if (auto signedVersion = versionInTrustedComment(text);
        signedVersion && text.find("version:" + signedVersion.value().text()) == std::string::npos) {
        abort();
    }
    return 0;
}
