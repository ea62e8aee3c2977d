/*
 * Compares the lower-cased text before the first colon with four schemes, so "MAILTO:a" passes,
 * while "file:a" and text without a colon do not.
 */
#include <cctype>

#include "core/Notifier.hpp"

namespace kestrun::host {

bool isExternalLinkScheme(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme;
    for (char c : url.substr(0, colon))
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

}  // namespace kestrun::host
