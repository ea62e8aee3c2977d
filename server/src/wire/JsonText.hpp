#pragma once

#include <boost/json/value.hpp>
#include <optional>
#include <string>

namespace kestrun::wire {

// The text, or JSON null when there is none.
inline boost::json::value textOrNull(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    return boost::json::string(*text);
}

}  // namespace kestrun::wire
