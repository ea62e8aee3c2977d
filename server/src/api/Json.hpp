#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <string>

#include "http/Message.hpp"

namespace kestrun::api {

// The request body as a JSON object; refuses anything else with a German error.
boost::json::object parseObject(const http::Request& request);

// A required text field; refuses a missing field or one of another kind.
std::string requireString(const boost::json::object& object, const char* field);

// A required list field; refuses a missing field or one of another kind.
const boost::json::array& requireArray(const boost::json::object& object, const char* field);

// A required whole-number field.
int requireInteger(const boost::json::object& object, const char* field);

// A true/false field; nullopt when it is missing or null, refused when it is of another kind.
std::optional<bool> optionalBool(const boost::json::object& object, const char* field);

// The text, or JSON null when there is none.
boost::json::value textOrNull(const std::optional<std::string>& text);

http::Response jsonResponse(int status, const boost::json::value& body);
http::Response errorResponse(int status, const std::string& germanMessage);
http::Response successResponse();

}  // namespace kestrun::api
