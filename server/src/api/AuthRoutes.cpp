/*
 * Registers the account routes under "/auth" and connects them to the AuthService. The handlers
 * follow one pattern: take the required texts from the JSON body, pass them on with the caller's
 * address, and wrap the outcome in a response. Logout differs, as it has no body and works on the
 * bearer token of the request.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/AuthService.hpp"
#include "wire/AnswerJson.hpp"

namespace kestrun::api {
namespace {

// Shared by register and login, which differ in the status alone: 201 for a new account, 200 for
// an existing one.
http::Response signedIn(int status, const model::SignedIn& session) {
    return jsonResponse(status, wire::signedInToJson(session));
}

}  // namespace

// The handlers capture `auth` by reference and run long after this function has returned, so the
// service must outlive the router that holds them.
void addAuthRoutes(Router& router, domain::AuthService& auth) {
    router.add({"POST", "/auth/register", "Create an account and sign it in", BodyKind::Json},
               [&auth](const http::Request& request, const RouteParams&) {
                   auto body = parseObject(request);
                   auto username = requireString(body, "username");
                   auto email = requireString(body, "email");
                   auto password = requireString(body, "password");
                   return signedIn(201, auth.registerUser(username, email, password, request.remote_address));
               });
    router.add({"POST", "/auth/login", "Sign in with e-mail address and password", BodyKind::Json},
               [&auth](const http::Request& request, const RouteParams&) {
                   auto body = parseObject(request);
                   auto email = requireString(body, "email");
                   auto password = requireString(body, "password");
                   return signedIn(200, auth.login(email, password, request.remote_address));
               });
    router.add({"POST", "/auth/forgot-password", "Mail a password-reset link", BodyKind::Json},
               [&auth](const http::Request& request, const RouteParams&) {
                   auto body = parseObject(request);
                   // Nothing of the outcome reaches the client: unless the call throws, the answer
                   // is the same success, so it does not tell whether a mail was sent.
                   auth.forgotPassword(requireString(body, "email"), request.remote_address);
                   return successResponse();
               });
    router.add({"POST", "/auth/reset-password", "Set a new password with a reset token", BodyKind::Json},
               [&auth](const http::Request& request, const RouteParams&) {
                   auto body = parseObject(request);
                   auto token = requireString(body, "token");
                   auto password = requireString(body, "password");
                   // The answer carries no session, unlike register and login, so the client has
                   // to sign in with the new password afterwards.
                   auth.resetPassword(token, password, request.remote_address);
                   return successResponse();
               });
    router.add({"POST", "/auth/confirm-email", "Confirm a changed e-mail address", BodyKind::Json},
               [&auth](const http::Request& request, const RouteParams&) {
                   auto body = parseObject(request);
                   auth.confirmEmail(requireString(body, "token"), request.remote_address);
                   return successResponse();
               });
    router.add(
        {"POST", "/auth/logout", "End the session of the bearer token; the other sessions go on",
         BodyKind::None},
        [&auth](const http::Request& request, const RouteParams&) {
            // Called for its check, the returned user is not needed: a request without a valid
            // session is turned away before signOut sees its token.
            requireUser(auth, request);
            auth.signOut(bearerToken(request));
            return successResponse();
        },
        nullptr, Access::SignedIn);
}

}  // namespace kestrun::api
