#pragma once

#include <boost/json/object.hpp>

#include "model/User.hpp"

namespace kestrun::wire {

enum class EmailField { Include, Omit };

// The user record as clients read it; the address only goes to its owner.
boost::json::object userToJson(const model::User& user, EmailField email);

// What the gateway's presence frames carry of an online user: the fields the member list, friends and
// conversations show live. A field without a value is left out (clients read it as null): everyone a user
// sees is sent to them on every reconnect, so each byte here is paid once per pair of users.
boost::json::object presenceToJson(const model::User& user);

}  // namespace kestrun::wire
