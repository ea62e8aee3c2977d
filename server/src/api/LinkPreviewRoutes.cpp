#include <boost/url/parse_query.hpp>

#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/Refusal.hpp"
#include "preview/LinkPreviewService.hpp"
#include "wire/AnswerJson.hpp"

namespace kestrun::api {
namespace {

// The decoded value of a query parameter; empty when it is missing or the query is malformed.
std::string queryValue(const std::string& query, std::string_view name) {
    auto params = boost::urls::parse_query(query);
    if (!params) return {};
    boost::urls::encoding_opts formEncoding;
    formEncoding.space_as_plus = true;
    for (auto param : *params) {
        if (param.key.decode(formEncoding) == name) return param.value.decode(formEncoding);
    }
    return {};
}

}  // namespace

void addLinkPreviewRoutes(Router& router, domain::AuthService& auth, preview::LinkPreviewService& previews) {
    SignedInRoutes(router, auth).get("/link-preview", [&previews](const SignedInCall& call) {
        std::string url = queryValue(call.request.query, "url");
        if (url.empty()) {
            throw domain::Refusal(domain::RefusalKind::BadRequest, "Die Adresse für die Vorschau fehlt.");
        }
        return jsonResponse(200, wire::linkPreviewToJson(previews.preview(url)));
    });
}

}  // namespace kestrun::api
