// A file of the gateway that calls the cluster bus directly instead of through the interface the bus
// implements: the gateway's library does not link the cluster's.
#include <string>

#include "cluster/RedisClient.hpp"

namespace kestrun::gateway {
int portOfTheBus(const std::string& url) { return cluster::parseRedisUrl(url).port; }
}  // namespace kestrun::gateway
