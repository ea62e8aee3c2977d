#pragma once

// The crossing between Beast's messages and the plain request and response values the layers above see.
// Owns nothing.
#include <algorithm>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cctype>
#include <string>

#include "http/Message.hpp"
#include "transport/AsioNames.hpp"
#include "transport/HttpServer.hpp"

namespace kestrun::transport {

std::string jsonError(const std::string& message);

// The request line and header fields; the body is the caller's to fill in. `remote_address` is the client's
// as `clientAddress` finds it behind proxies.
template <class Body>
http::Request plainHeader(const bhttp::request<Body>& request, const std::string& remote,
                          const ClientAddressOf& clientAddress) {
    http::Request plain;
    plain.method = std::string(request.method_string());
    std::string target(request.target());
    auto question = target.find('?');
    plain.path = target.substr(0, question);
    if (question != std::string::npos) plain.query = target.substr(question + 1);
    for (const auto& field : request) {
        std::string name(field.name_string());
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return std::tolower(ch); });
        std::string& value = plain.headers[name];
        // Each proxy may add a line of its own; they read as one list.
        if (name == "x-forwarded-for" && !value.empty())
            value += ",";
        else
            value.clear();
        value += std::string(field.value());
    }
    plain.remote_address = clientAddress ? clientAddress(remote, plain.header("x-forwarded-for")) : remote;
    return plain;
}

template <class Body>
void copyHeader(http::Response& plain, bhttp::response<Body>& response, bool keepAlive) {
    response.set(bhttp::field::server, "kestrun-server");
    if (!plain.content_type.empty()) response.set(bhttp::field::content_type, plain.content_type);
    for (auto& [name, value] : plain.headers) response.insert(name, value);
    response.keep_alive(keepAlive);
}

bhttp::response<bhttp::string_body> toBeastResponse(http::Response&& plain, unsigned version, bool keepAlive);

}  // namespace kestrun::transport
