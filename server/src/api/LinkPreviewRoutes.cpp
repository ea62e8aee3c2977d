/*
 * Registers the signed-in route that answers the address in the query with a JSON preview of its
 * page.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/QueryValue.hpp"
#include "api/Routes.hpp"
#include "domain/Refusal.hpp"
#include "preview/LinkPreviewService.hpp"
#include "wire/AnswerJson.hpp"

namespace kestrun::api {

void addLinkPreviewRoutes(Router& router, domain::AuthService& auth, preview::LinkPreviewService& previews,
                          domain::UsageLimits& usage) {
    SignedInRoutes(router, auth)
        .get("/link-preview", "A preview of the page at the address in \"url\"",
             [&previews, &usage](const SignedInCall& call) {
                 // Runs before the address is looked at, so a request without "url" goes through
                 // this call too.
                 usage.take(domain::UsageLimits::Use::LinkPreview, call.user.id);
                 std::string url = queryValue(call.request.query, "url").value_or("");
                 // A missing "url" and an empty one meet in the same refusal, since value_or turns
                 // the first into the second.
                 if (url.empty()) {
                     throw domain::Refusal(domain::RefusalKind::BadRequest,
                                           "Die Adresse für die Vorschau fehlt.");
                 }
                 return jsonResponse(200, wire::linkPreviewToJson(previews.preview(url)));
             });
}

}  // namespace kestrun::api
