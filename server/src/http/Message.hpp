#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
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
    // Uploads: the body was written to this file while it arrived (and `body` is empty). The transport
    // removes the file once the answer is made.
    std::filesystem::path body_file;
    std::string remote_address;

    const std::string& header(const std::string& lowerCaseName) const {
        static const std::string empty;
        auto it = headers.find(lowerCaseName);
        return it == headers.end() ? empty : it->second;
    }
};

// Bytes of a file that the transport sends as the body, read piece by piece.
struct FileSlice {
    std::filesystem::path path;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct Response {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::optional<FileSlice> file;  // when set, the body is this file slice instead of `body`
    std::vector<std::pair<std::string, std::string>> headers;
};

}  // namespace kestrun::http
