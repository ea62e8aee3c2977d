#include "api/Authentication.hpp"

#include <strings.h>

#include "domain/DomainError.hpp"

namespace kestrun::api {

model::User requireUser(domain::AuthService& auth, const http::Request& request) {
    const std::string& header = request.header("authorization");
    constexpr std::size_t kSchemeLength = 7;  // "Bearer "
    std::string token;
    if (header.size() > kSchemeLength && strncasecmp(header.c_str(), "Bearer ", kSchemeLength) == 0) {
        token = header.substr(kSchemeLength);
    }
    auto user = auth.authenticate(token);
    if (!user) {
        throw domain::DomainError(domain::ErrorKind::Unauthorized,
                                  "Nicht angemeldet. Bitte melde dich erneut an.");
    }
    return *user;
}

}  // namespace kestrun::api
