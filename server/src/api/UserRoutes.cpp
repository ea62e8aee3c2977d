#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "api/UserJson.hpp"

namespace kestrun::api {

void addUserRoutes(Router& router, domain::AuthService& auth) {
    router.add("GET", "/users/me", [&auth](const http::Request& request, const RouteParams&) {
        return jsonResponse(200, userToJson(requireUser(auth, request), EmailField::Include));
    });
    router.add("POST", "/users/me/change-email", [&auth](const http::Request& request, const RouteParams&) {
        model::User user = requireUser(auth, request);
        auto body = parseObject(request);
        auto newEmail = requireString(body, "newEmail");
        auto password = requireString(body, "password");
        std::string message = auth.requestEmailChange(user, newEmail, password, request.remote_address);
        return jsonResponse(200, boost::json::object{{"message", message}});
    });
}

}  // namespace kestrun::api
