#pragma once

#include <functional>
#include <string>

#include "api/Router.hpp"
#include "domain/AuthService.hpp"
#include "domain/UsageLimits.hpp"
#include "http/Message.hpp"
#include "model/User.hpp"

namespace kestrun::api {

// The token of "Authorization: Bearer <token>"; empty when the request has none.
std::string bearerToken(const http::Request& request);

// The signed-in user of a request with "Authorization: Bearer <token>"; refuses the request otherwise.
model::User requireUser(domain::AuthService& auth, const http::Request& request);

// The head check of an upload route: the sender is signed in and has uploads left, checked before a file's
// worth of bytes arrives. The upload is counted here.
HeadCheck uploadHeadCheck(domain::AuthService& auth, domain::UsageLimits& usage);

// What the handler of a route for signed-in users gets.
struct SignedInCall {
    const http::Request& request;
    const RouteParams& params;
    const model::User& user;

    const std::string& param(const std::string& name) const { return params.at(name); }
};
using SignedInHandler = std::function<http::Response(const SignedInCall&)>;

// Adds routes that only signed-in users reach: each handler runs after the bearer token named a user.
// Each route is added with its summary; POST and PATCH name the body they read.
class SignedInRoutes {
  public:
    SignedInRoutes(Router& router, domain::AuthService& auth) : router_(router), auth_(auth) {}

    void get(const std::string& pattern, const std::string& summary, SignedInHandler handler) {
        add({"GET", pattern, summary}, std::move(handler));
    }
    void post(const std::string& pattern, const std::string& summary, BodyKind body,
              SignedInHandler handler) {
        add({"POST", pattern, summary, body}, std::move(handler));
    }
    void patch(const std::string& pattern, const std::string& summary, BodyKind body,
               SignedInHandler handler) {
        add({"PATCH", pattern, summary, body}, std::move(handler));
    }
    void remove(const std::string& pattern, const std::string& summary, SignedInHandler handler) {
        add({"DELETE", pattern, summary}, std::move(handler));
    }
    void add(RouteDescription route, SignedInHandler handler, HeadCheck headCheck = nullptr);

  private:
    Router& router_;
    domain::AuthService& auth_;
};

}  // namespace kestrun::api
