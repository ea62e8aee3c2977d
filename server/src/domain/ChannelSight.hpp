#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/Community.hpp"
#include "model/MemberStanding.hpp"

namespace kestrun::domain {

using Standings = std::vector<std::pair<std::string, model::MemberStanding>>;
using OverwritesByChannel = std::map<std::string, std::vector<model::PermissionOverwrite>>;

// Who began or ceased to see one channel.
struct SightChange {
    model::Channel channel;
    std::vector<std::string> gained;
    std::vector<std::string> lost;
};

// The channels whose viewers differ between two moments (roles, member roles or overwrites changed in
// between), each with the users who now see it and did not, and those who saw it and no longer do.
// Channels nobody gained or lost are left out.
std::vector<SightChange> sightChanges(const std::vector<model::Channel>& channels,
                                      const OverwritesByChannel& overwritesBefore, const Standings& before,
                                      const OverwritesByChannel& overwritesAfter, const Standings& after);

}  // namespace kestrun::domain
