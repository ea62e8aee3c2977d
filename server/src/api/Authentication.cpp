/*
 * Turns a request's bearer token into a user and refuses the request when authentication names
 * none. Upload head checks and the wrapper around signed-in handlers share that lookup, so a route
 * with both authenticates twice.
 */
#include "api/Authentication.hpp"

#include <strings.h>

#include "domain/Refusal.hpp"

namespace kestrun::api {

std::string bearerToken(const http::Request& request) {
    const std::string& header = request.header("authorization");
    constexpr std::size_t kSchemeLength = 7;  // "Bearer "
    // The scheme matches in any letter case, so "bearer abc" gives "abc"; a bare "Bearer " is not
    // longer than the scheme and gives no token.
    if (header.size() > kSchemeLength && strncasecmp(header.c_str(), "Bearer ", kSchemeLength) == 0) {
        return header.substr(kSchemeLength);
    }
    return "";
}

model::User requireUser(domain::AuthService& auth, const http::Request& request) {
    auto user = auth.authenticate(bearerToken(request));
    if (!user) throw domain::Refusal(domain::RefusalKind::Unauthorized, domain::refusal_text::kSignedOut);
    return *user;
}

HeadCheck uploadHeadCheck(domain::AuthService& auth, domain::UsageLimits& usage) {
    return [&auth, &usage](const http::Request& head) {
        // requireUser runs first, so a signed-out sender is refused before an upload is counted.
        usage.take(domain::UsageLimits::Use::Upload, requireUser(auth, head).id);
    };
}

void SignedInRoutes::add(RouteDescription route, SignedInHandler handler, HeadCheck headCheck) {
    // The handler captures the service, not this, so it does not depend on the SignedInRoutes
    // object still existing when a request arrives.
    router_.add(
        std::move(route),
        [&auth = auth_, handler = std::move(handler)](const http::Request& request,
                                                      const RouteParams& params) {
            model::User user = requireUser(auth, request);
            return handler(SignedInCall{request, params, user});
        },
        std::move(headCheck), Access::SignedIn);
}

}  // namespace kestrun::api
