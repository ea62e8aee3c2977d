#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "wire/AnswerJson.hpp"
#include "wire/UserJson.hpp"

namespace kestrun::api {

void addUserRoutes(Router& router, domain::AuthService& auth) {
    SignedInRoutes routes(router, auth);
    routes.get("/users/me", [](const SignedInCall& call) {
        return jsonResponse(200, wire::userToJson(call.user, wire::EmailField::Include));
    });
    routes.post("/users/me/change-email", [&auth](const SignedInCall& call) {
        auto body = parseObject(call.request);
        auto newEmail = requireString(body, "newEmail");
        auto password = requireString(body, "password");
        return jsonResponse(200, wire::noticeToJson(auth.requestEmailChange(call.user, newEmail, password,
                                                                            call.request.remote_address)));
    });
}

}  // namespace kestrun::api
