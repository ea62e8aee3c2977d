#pragma once

#include <optional>
#include <string>

namespace kestrun::domain {

// The code points of UTF-8 text, decoded strictly: overlong forms, surrogates and stray bytes make the text
// invalid (none).
std::optional<std::u32string> codePointsOf(const std::string& text);

}  // namespace kestrun::domain
