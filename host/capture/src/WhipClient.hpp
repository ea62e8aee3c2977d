#pragma once

#include <string>
#include <variant>

namespace kestrun::capture {

/// The endpoint's answer to an offer: the session's resource address (absolute) and the SDP answer.
struct WhipSession {
    std::string resource;
    std::string answer;
};

/// `location` as an absolute address, resolved against `base` when it is relative; or why that failed.
std::variant<std::string, std::string> resolveLocation(const std::string& base, const std::string& location);

/// Whether `token` can be sent as a bearer credential: not empty and without control characters, which
/// would end or split the Authorization header.
bool usableBearerToken(const std::string& token);

/// Whether the endpoint's host is this machine's loopback (127.0.0.0/8, ::1 or "localhost").
bool endpointIsLoopback(const std::string& endpoint);

/// POSTs the SDP offer to the WHIP endpoint with the bearer token. Only "201 Created" with a Location and
/// an answer counts; anything else is returned as an error text (without the token).
std::variant<WhipSession, std::string> postOffer(const std::string& endpoint, const std::string& token,
                                                 const std::string& offer);

/// DELETEs the session's resource; empty on success, else the error text.
std::string deleteSession(const std::string& resource, const std::string& token);

}  // namespace kestrun::capture
