#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/Messages.hpp"

namespace kestrun::store {

class Database;

// Channel messages with their attachments, reactions, polls and reply previews; direct messages. A page of
// a channel's history costs the same few queries however long the channel is (messages_by_channel).
class MessageRepository {
  public:
    explicit MessageRepository(Database& database) : database_(database) {}

    void insert(const model::Message& message);
    // The channel's newest `limit` messages, oldest first, with every detail filled in.
    std::vector<model::Message> latest(const std::string& channelId, int limit);
    // The message and up to `reach` messages of its channel before and after it, oldest first; nullopt when
    // the channel holds no message of that id.
    std::optional<std::vector<model::Message>> around(const std::string& channelId,
                                                      const std::string& messageId, int reach);
    // The channel's messages after `messageId`, oldest first, at most `limit`; nullopt when the channel
    // holds no message of that id (any more).
    std::optional<std::vector<model::Message>> after(const std::string& channelId,
                                                     const std::string& messageId, int limit);
    std::optional<model::Message> find(const std::string& messageId);
    // The channel's pinned messages, oldest first.
    std::vector<model::Message> pinned(const std::string& channelId);
    void updateContent(const std::string& messageId, const std::string& content, const std::string& editedAt);
    void remove(const std::string& messageId);

    void insertDirect(const model::DirectMessage& message);
    // The conversation's newest `limit` messages, oldest first.
    std::vector<model::DirectMessage> latestDirect(const std::string& userA, const std::string& userB,
                                                   int limit);
    // The conversation's messages after `messageId`, oldest first, at most `limit`; nullopt when the
    // conversation holds no message of that id (any more).
    std::optional<std::vector<model::DirectMessage>> afterDirect(const std::string& userA,
                                                                 const std::string& userB,
                                                                 const std::string& messageId, int limit);
    std::optional<model::DirectMessage> findDirect(const std::string& messageId);
    void updateDirectContent(const std::string& messageId, const std::string& content,
                             const std::string& editedAt);
    void removeDirect(const std::string& messageId);

  private:
    Database& database_;
};

}  // namespace kestrun::store
