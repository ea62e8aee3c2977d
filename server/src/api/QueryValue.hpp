#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrun::api {

// The decoded value of a parameter of a request's query ("a=1&b=x+y"); none when it is missing or the
// query is malformed.
std::optional<std::string> queryValue(const std::string& query, std::string_view name);

}  // namespace kestrun::api
