#pragma once

#include "domain/AuthService.hpp"
#include "http/Message.hpp"
#include "model/User.hpp"

namespace kestrun::api {

// The signed-in user of a request with "Authorization: Bearer <token>"; refuses the request otherwise.
model::User requireUser(domain::AuthService& auth, const http::Request& request);

}  // namespace kestrun::api
