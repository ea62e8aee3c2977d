/*
 * Translates the domain's kinds of refusal into HTTP status codes, so that the domain code need
 * not know about HTTP.
 */
#include "api/RefusalStatus.hpp"

namespace kestrun::api {

int httpStatusOf(domain::RefusalKind kind) {
    switch (kind) {
        case domain::RefusalKind::BadRequest:
            return 400;
        case domain::RefusalKind::Unauthorized:
            return 401;
        case domain::RefusalKind::Forbidden:
            return 403;
        case domain::RefusalKind::NotFound:
            return 404;
        case domain::RefusalKind::Conflict:
            return 409;
        case domain::RefusalKind::TooManyRequests:
            return 429;
        case domain::RefusalKind::TooLarge:
            return 413;
        case domain::RefusalKind::BadGateway:
            return 502;
        case domain::RefusalKind::Unavailable:
            return 503;
    }
    // Reached only by a value with no case above. Leaving out `default` lets a compiler warn when
    // a new kind has no status.
    return 400;
}

}  // namespace kestrun::api
