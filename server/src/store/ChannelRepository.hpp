#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/Community.hpp"

namespace kestrun::store {

class Database;

// A server's channels and categories, their places, and the channels' permission overwrites.
class ChannelRepository {
  public:
    explicit ChannelRepository(Database& database) : database_(database) {}

    std::vector<model::Channel> channels(const std::string& serverId);
    std::vector<model::Category> categories(const std::string& serverId);
    std::optional<model::Channel> channel(const std::string& channelId);
    std::optional<model::Category> category(const std::string& categoryId);
    std::vector<model::PermissionOverwrite> overwrites(const std::string& channelId);
    std::map<std::string, std::vector<model::PermissionOverwrite>> overwritesOfServer(
        const std::string& serverId);
    // Stores the channel at the end of its category; returns it with its position.
    model::Channel createChannel(model::Channel channel);
    model::Category createCategory(model::Category category);
    void renameCategory(const std::string& categoryId, const std::string& name);
    // In one transaction: the category's channels move below all categories, after the channels already
    // there and in their order, and the category goes.
    void deleteCategory(const model::Category& category);
    // Removes the channel with everything it holds (messages and what hangs on them, overwrites, mutes),
    // in one transaction.
    void deleteChannel(const std::string& channelId);
    // Stores the channel's settings: name, topic, slow mode, flags and user limit.
    void updateChannelSettings(const model::Channel& channel);
    // In one transaction: each channel takes its new position and category.
    void placeChannels(const std::vector<model::ChannelPlace>& places);
    void placeCategories(const std::vector<model::CategoryPlace>& places);

  private:
    Database& database_;
};

}  // namespace kestrun::store
