#include <boost/url/parse_query.hpp>

#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/DomainError.hpp"
#include "preview/LinkPreviewService.hpp"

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

boost::json::object previewToJson(const preview::LinkPreview& preview) {
    boost::json::object json;
    if (preview.title) json["title"] = *preview.title;
    if (preview.description) json["description"] = *preview.description;
    if (preview.image) json["image"] = *preview.image;
    json["siteName"] = preview.siteName;
    return json;
}

}  // namespace

void addLinkPreviewRoutes(Router& router, domain::AuthService& auth, preview::LinkPreviewService& previews) {
    router.add("GET", "/link-preview", [&auth, &previews](const http::Request& request, const RouteParams&) {
        requireUser(auth, request);
        std::string url = queryValue(request.query, "url");
        if (url.empty()) {
            throw domain::DomainError(domain::ErrorKind::BadRequest, "Die Adresse für die Vorschau fehlt.");
        }
        try {
            return jsonResponse(200, previewToJson(previews.preview(url)));
        } catch (const preview::PreviewFailure& failure) {
            return errorResponse(failure.status(), failure.what());
        }
    });
}

}  // namespace kestrun::api
