#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// Plain HTTP values: the transport layer fills a Request and writes a Response, nothing above it sees
// sockets.
namespace kestrun::http {

struct Request {
    std::string method;                          // upper case, e.g. "GET"
    std::string path;                            // the raw path of the target, without the query
    std::string query;                           // the raw query, without "?"
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string remote_address;

    const std::string& header(const std::string& lowerCaseName) const {
        static const std::string empty;
        auto it = headers.find(lowerCaseName);
        return it == headers.end() ? empty : it->second;
    }
};

struct Response {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

}  // namespace kestrun::http
