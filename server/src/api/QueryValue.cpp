/*
 * Finds one query parameter by comparing decoded keys in order, so the first of a repeated name
 * wins: "a=1&a=2" gives "1" for "a".
 */
#include "api/QueryValue.hpp"

#include <boost/url/parse_query.hpp>

namespace kestrun::api {

std::optional<std::string> queryValue(const std::string& query, std::string_view name) {
    auto params = boost::urls::parse_query(query);
    if (!params) return std::nullopt;
    boost::urls::encoding_opts formEncoding;
    // Lets "x+y" decode to "x y".
    formEncoding.space_as_plus = true;
    for (auto param : *params) {
        if (param.key.decode(formEncoding) == name) return param.value.decode(formEncoding);
    }
    return std::nullopt;
}

}  // namespace kestrun::api
