#pragma once

#include <string>

namespace kestrun::gateway {

// The wire between the nodes of a cluster. What a node publishes reaches every other node once, in the
// order it was published; publishing never waits for the network.
class ClusterBus {
  public:
    virtual ~ClusterBus() = default;
    virtual void publish(std::string message) = 0;
    // Keeps a message that describes part of this node's state under `key` (an empty message forgets it),
    // for nodes that start later. It lives as long as this node does.
    virtual void keep(const std::string& key, std::string message) = 0;
};

}  // namespace kestrun::gateway
