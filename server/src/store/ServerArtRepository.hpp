#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/ServerArt.hpp"

namespace kestrun::store {

class Database;

// What an insert came to; nothing is stored unless `Added`.
enum class ArtInsert { Added, NameTaken, Full };

// The emojis and stickers of servers, each kind in its own table, in the order they were uploaded.
class ServerArtRepository {
  public:
    explicit ServerArtRepository(Database& database) : database_(database) {}

    std::vector<model::ServerArt> list(model::ArtKind kind, const std::string& serverId);
    // The stickers of every server the user is a member of, with the server's name; grouped by server in
    // the order the user joined them.
    std::vector<model::ServerArt> stickersOfMember(const std::string& userId);
    std::size_t count(model::ArtKind kind, const std::string& serverId);
    bool nameTaken(model::ArtKind kind, const std::string& serverId, const std::string& name);
    // Stores the piece unless its server already holds `maxCount` of the kind or one of the same name.
    ArtInsert insert(model::ArtKind kind, const model::ServerArt& art, const std::string& createdBy,
                     const std::string& now, std::size_t maxCount);
    // Removes the piece of the server and answers it; none when the server has no such piece.
    std::optional<model::ServerArt> remove(model::ArtKind kind, const std::string& serverId,
                                           const std::string& artId);
    // The pictures of all the server's emojis and stickers.
    std::vector<std::string> urlsOfServer(const std::string& serverId);

  private:
    Database& database_;
};

}  // namespace kestrun::store
