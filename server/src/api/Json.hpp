#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <string>

#include "http/Message.hpp"

// Reading request bodies and writing answers. Every reader refuses a field of the wrong kind with a German
// text that names the field.
namespace kestrun::api {

// The request body as a JSON object; refuses anything else.
boost::json::object parseObject(const http::Request& request);
// The body as a JSON object, or an empty object when the request sent no body at all.
boost::json::object parseOptionalObject(const http::Request& request);

// A required text field; refuses a missing field or one of another kind.
std::string requireString(const boost::json::object& object, const char* field);
// A text field that may be left out; null counts as left out.
std::optional<std::string> optionalString(const boost::json::object& object, const char* field);

// A required list field; refuses a missing field or one of another kind.
const boost::json::array& requireArray(const boost::json::object& object, const char* field);

// A required whole-number field.
int requireInteger(const boost::json::object& object, const char* field);
std::optional<int> optionalInteger(const boost::json::object& object, const char* field);
// A whole number that may also arrive as its decimal text, as a form field holds it ("12").
std::optional<int> optionalIntegerOrText(const boost::json::object& object, const char* field);

// A required true/false field.
bool requireBool(const boost::json::object& object, const char* field);
// A true/false field; nullopt when it is missing or null, refused when it is of another kind.
std::optional<bool> optionalBool(const boost::json::object& object, const char* field);

// A required object inside a list or a body, e.g. each entry of a list of places.
const boost::json::object& requireObject(const boost::json::value& value, const char* what);

http::Response jsonResponse(int status, const boost::json::value& body);
http::Response errorResponse(int status, const std::string& germanMessage);
http::Response successResponse();

}  // namespace kestrun::api
