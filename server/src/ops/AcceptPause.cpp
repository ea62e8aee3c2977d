/*
 * Sorts the errno of a failed accept into three kinds and works out retry waits that double up to
 * a limit.
 */
#include "ops/AcceptPause.hpp"

#include <algorithm>
#include <cerrno>

namespace kestrun::ops {

AcceptFailure classifyAcceptFailure(int error) {
    switch (error) {
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            // The shortage outlasts the call, so an immediate retry would likely fail the same
            // way.
            return AcceptFailure::OutOfResources;
        // Failures of the connection itself, which accept(2) passes on for the caller to retry.
        case ECONNABORTED:
        case EAGAIN:
        case EINTR:
        case EPROTO:
        case EPERM:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
        case ETIMEDOUT:
            return AcceptFailure::ThisConnection;
        default:
            return AcceptFailure::Unexpected;
    }
}

std::chrono::milliseconds AcceptPause::next() {
    // Zero means no wait yet; doubling it would stay zero. Then come 2, 4, 8 times kFirst, capped
    // at kLongest.
    current_ = current_ == std::chrono::milliseconds{} ? kFirst : std::min(current_ * 2, kLongest);
    return current_;
}

}  // namespace kestrun::ops
