/*
 * Reads JSON request bodies into checked values and builds the JSON answers. A handler first gets
 * its object from parseObject, then takes fields out with the require and optional helpers, which
 * throw a BadRequest Refusal with a German text on bad input. For the optional helpers, absent and
 * null mean the same, but a value of the wrong type is still refused.
 */
#include "api/Json.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "domain/Refusal.hpp"
#include "wire/TextCheck.hpp"

namespace kestrun::api {

using domain::Refusal;
using domain::RefusalKind;

boost::json::object parseObject(const http::Request& request) {
    boost::system::error_code error;
    boost::json::value value = boost::json::parse(request.body, error);
    if (error) throw Refusal(RefusalKind::BadRequest, "Die Anfrage enthält kein gültiges JSON.");
    if (!value.is_object())
        throw Refusal(RefusalKind::BadRequest, "Die Anfrage muss ein JSON-Objekt senden.");
    // Checks the texts of the whole body once, before a handler sees any field; a new way of
    // reading bodies must call it too.
    wire::checkTexts(value);
    return std::move(value.as_object());
}

boost::json::object parseOptionalObject(const http::Request& request) {
    // Only a body of zero bytes counts as left out. A single space goes on to the parser and is
    // refused as invalid JSON.
    if (request.body.empty()) return {};
    return parseObject(request);
}

std::string requireString(const boost::json::object& object, const char* field) {
    const boost::json::value* value = object.if_contains(field);
    // Null gets the same answer as a missing field. An empty text passes, so a caller that needs
    // content must check for it.
    if (value == nullptr || value->is_null()) {
        throw Refusal(RefusalKind::BadRequest, std::string("Das Feld \"") + field + "\" fehlt.");
    }
    if (!value->is_string()) {
        throw Refusal(RefusalKind::BadRequest, std::string("Das Feld \"") + field + "\" muss ein Text sein.");
    }
    return std::string(value->as_string());
}

std::optional<std::string> optionalString(const boost::json::object& object, const char* field) {
    const boost::json::value* value = object.if_contains(field);
    if (value == nullptr || value->is_null()) return std::nullopt;
    // The value is present here, so requireString can only refuse it for its type.
    return requireString(object, field);
}

const boost::json::array& requireArray(const boost::json::object& object, const char* field) {
    const boost::json::value* value = object.if_contains(field);
    if (value == nullptr || !value->is_array()) {
        throw Refusal(RefusalKind::BadRequest,
                      std::string("Das Feld \"") + field + "\" muss eine Liste sein.");
    }
    // Refers into the object passed in, which must outlive the use of the list.
    return value->as_array();
}

int requireInteger(const boost::json::object& object, const char* field) {
    const boost::json::value* value = object.if_contains(field);
    boost::system::error_code error;
    // to_number accepts a number only if it fits exactly: 5.0 gives 5, while 5.5, null and the
    // text "5" set the error.
    std::int64_t number = value == nullptr ? 0 : value->to_number<std::int64_t>(error);
    // Read as 64 bits first so that the range can be tested before narrowing: 3000000000 is
    // refused here, where the cast alone would change its value.
    if (value == nullptr || error || number < INT32_MIN || number > INT32_MAX) {
        throw Refusal(RefusalKind::BadRequest,
                      std::string("Das Feld \"") + field + "\" muss eine ganze Zahl sein.");
    }
    return static_cast<int>(number);
}

std::optional<int> optionalInteger(const boost::json::object& object, const char* field) {
    const boost::json::value* value = object.if_contains(field);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return requireInteger(object, field);
}

std::optional<int> optionalIntegerOrText(const boost::json::object& object, const char* field) {
    const boost::json::value* value = object.if_contains(field);
    // Everything that is not text, including absent and null, follows the rules of
    // optionalInteger.
    if (value == nullptr || !value->is_string()) return optionalInteger(object, field);
    std::string text(value->as_string());
    std::size_t begin = text.find_first_not_of(" \t"), end = text.find_last_not_of(" \t");
    // Drops spaces and tabs around the number, so " 12 " becomes "12"; blank text becomes empty
    // and is refused below, not treated as left out.
    std::string digits = begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
    // At most nine characters, a minus included, keep the value within int, so stoi cannot
    // overflow: the largest is 999999999. The empty test must come first because digits[0] is read
    // after it. "-12" passes, while "+5", "1-2" and a lone "-" do not.
    bool whole = !digits.empty() && digits.size() <= 9 &&
                 digits.find_first_not_of("0123456789", digits[0] == '-' ? 1 : 0) == std::string::npos &&
                 digits != "-";
    if (!whole)
        throw Refusal(RefusalKind::BadRequest,
                      std::string("Das Feld \"") + field + "\" muss eine ganze Zahl sein.");
    return std::stoi(digits);
}

bool requireBool(const boost::json::object& object, const char* field) {
    // A wrong type is refused inside optionalBool, so the test below only meets absent or null;
    // both end in the same text.
    auto flag = optionalBool(object, field);
    if (!flag) {
        throw Refusal(RefusalKind::BadRequest,
                      std::string("Das Feld \"") + field + "\" muss wahr oder falsch sein.");
    }
    return *flag;
}

std::optional<bool> optionalBool(const boost::json::object& object, const char* field) {
    const boost::json::value* value = object.if_contains(field);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!value->is_bool()) {
        throw Refusal(RefusalKind::BadRequest,
                      std::string("Das Feld \"") + field + "\" muss wahr oder falsch sein.");
    }
    return value->as_bool();
}

const boost::json::object& requireObject(const boost::json::value& value, const char* what) {
    // The second argument is the subject of the sentence shown to the user, not a field to look
    // up.
    if (!value.is_object()) throw Refusal(RefusalKind::BadRequest, std::string(what) + " ist unvollständig.");
    return value.as_object();
}

http::Response jsonResponse(int status, const boost::json::value& body) {
    http::Response response;
    response.status = status;
    response.body = boost::json::serialize(body);
    return response;
}

http::Response errorResponse(int status, const std::string& germanMessage) {
    // Clients find the text to show under "error"; a change of that key changes every answer built
    // here.
    return jsonResponse(status, boost::json::object{{"error", germanMessage}});
}

// The shared answer of routes that have nothing to return, so clients still receive a JSON object.
http::Response successResponse() { return jsonResponse(200, boost::json::object{{"success", true}}); }

}  // namespace kestrun::api
