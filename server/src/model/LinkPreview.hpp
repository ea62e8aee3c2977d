#pragma once

#include <optional>
#include <string>

namespace kestrun::model {

// What a chat shows for a link to a web page. `image` is an absolute http or https address.
struct LinkPreview {
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> image;
    std::string siteName;

    bool operator==(const LinkPreview&) const = default;
};

}  // namespace kestrun::model
