#include <gtest/gtest.h>

#include "cluster/RedisClient.hpp"

using namespace kestrun;

TEST(RedisAddress, ReadsHostAndPortOfAUrlOrAPlainAddress) {
    struct Case {
        std::string url, host;
        int port;
    } cases[] = {
        {"redis://127.0.0.1:19079", "127.0.0.1", 19079},
        {"redis://bus.internal", "bus.internal", 6379},
        {"bus.internal:7000", "bus.internal", 7000},
        {"redis://bus:6380/0", "bus", 6380},
    };
    for (const auto& c : cases) {
        auto address = cluster::parseRedisUrl(c.url);
        EXPECT_EQ(address.host, c.host) << c.url;
        EXPECT_EQ(address.port, c.port) << c.url;
    }
    for (const std::string bad : {"redis://", "redis://bus:0", "redis://bus:port", "bus:70000"})
        EXPECT_THROW(cluster::parseRedisUrl(bad), std::invalid_argument) << bad;
}
