#pragma once

#include <boost/json/value.hpp>

namespace kestrun::wire {

// Refuses a request body or client frame when any of its texts, keys included, breaks the rule of
// domain::checkText. Checking the whole document where it is read covers every field of every route and
// frame, so no reader of a single field can forget it. Passwords are left to the password rules.
void checkTexts(const boost::json::value& document);

}  // namespace kestrun::wire
