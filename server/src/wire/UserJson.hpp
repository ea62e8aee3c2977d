#pragma once

#include <boost/json/object.hpp>

#include "model/User.hpp"

namespace kestrun::wire {

enum class EmailField { Include, Omit };

// The user record as clients read it; the address only goes to its owner.
boost::json::object userToJson(const model::User& user, EmailField email);

}  // namespace kestrun::wire
