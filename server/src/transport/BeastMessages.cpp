/*
 * Builds the JSON error text and turns a plain response into a Beast one.
 */
#include "transport/BeastMessages.hpp"

namespace kestrun::transport {

std::string jsonError(const std::string& message) { return "{\"error\":\"" + message + "\"}"; }

bhttp::response<bhttp::string_body> toBeastResponse(http::Response&& plain, unsigned version,
                                                    bool keepAlive) {
    bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(plain.status), version};
    copyHeader(plain, response, keepAlive);
    response.body() = std::move(plain.body);
    // Derives Content-Length from the body, so it has to come after the body is moved in.
    response.prepare_payload();
    return response;
}

}  // namespace kestrun::transport
