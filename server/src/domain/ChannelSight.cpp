/*
 * Works out who gains or loses sight of which channels between two moments. For each channel it
 * builds the set of viewers from the old and from the new standings and overwrites, then compares
 * the sets in both directions. It reads only its arguments, so a caller must capture the earlier
 * state before changing it.
 */
#include "domain/ChannelSight.hpp"

#include <set>

#include "domain/Permissions.hpp"

namespace kestrun::domain {
namespace {

// A channel missing from the map has no overwrites. The empty list is static because a reference
// to it is returned.
const std::vector<model::PermissionOverwrite>& overwritesOf(const OverwritesByChannel& all,
                                                            const std::string& channelId) {
    static const std::vector<model::PermissionOverwrite> none;
    auto found = all.find(channelId);
    return found == all.end() ? none : found->second;
}

std::set<std::string> viewers(const Standings& standings,
                              const std::vector<model::PermissionOverwrite>& overwrites) {
    std::set<std::string> seeing;
    for (const auto& [userId, standing] : standings) {
        if (has(channelPermissions(standing, overwrites), permission::SEE_CHANNELS)) seeing.insert(userId);
    }
    return seeing;
}

}  // namespace

std::vector<SightChange> sightChanges(const std::vector<model::Channel>& channels,
                                      const OverwritesByChannel& overwritesBefore, const Standings& before,
                                      const OverwritesByChannel& overwritesAfter, const Standings& after) {
    std::vector<SightChange> changes;
    for (const auto& channel : channels) {
        std::set<std::string> was = viewers(before, overwritesOf(overwritesBefore, channel.id));
        // A user listed only in `before` is in no later set and so counts as having lost the
        // channel.
        std::set<std::string> is = viewers(after, overwritesOf(overwritesAfter, channel.id));
        SightChange change{channel, {}, {}};
        for (const auto& userId : is) {
            if (!was.count(userId)) change.gained.push_back(userId);
        }
        for (const auto& userId : was) {
            if (!is.count(userId)) change.lost.push_back(userId);
        }
        if (!change.gained.empty() || !change.lost.empty()) changes.push_back(std::move(change));
    }
    return changes;
}

}  // namespace kestrun::domain
