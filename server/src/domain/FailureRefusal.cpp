/*
 * Recognises a database outage by its exception type and passes its retry delay on; other failures
 * give no refusal.
 */
#include "domain/FailureRefusal.hpp"

#include "store/DatabaseUnavailable.hpp"

namespace kestrun::domain {

std::optional<Refusal> refusalForFailure(const std::exception& failure) {
    if (const auto* away = dynamic_cast<const store::DatabaseUnavailable*>(&failure))
        return Refusal::unavailable(away->retryAfterSeconds());
    return std::nullopt;
}

}  // namespace kestrun::domain
