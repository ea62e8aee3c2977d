// A file of the domain that calls up into the api: it compiles, as the headers are all on one path, but the
// domain's library links nothing above it, so the call is left without a definition.
#include "api/RefusalStatus.hpp"

namespace kestrun::domain {
int statusOfAMissingThing() { return api::httpStatusOf(RefusalKind::NotFound); }
}  // namespace kestrun::domain
