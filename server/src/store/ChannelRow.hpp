#pragma once

#include <soci/soci.h>

#include "model/Community.hpp"

namespace kestrun::store {

// Inserts the channel as it is, position included; shared by a new server's first channels and a channel
// added later.
void insertChannel(soci::session& sql, const model::Channel& channel);

}  // namespace kestrun::store
