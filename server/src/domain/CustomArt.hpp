#pragma once

#include <string>
#include <vector>

#include "domain/AuditTrail.hpp"
#include "media/UploadStore.hpp"
#include "model/ServerArt.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;

// A server's own emojis and stickers. Members read them; uploading and deleting take MANAGE_CHANNELS (the
// owner and administrators hold it anyway). A picture no record names any more is removed from the store.
class CustomArt {
  public:
    CustomArt(store::Database& database, AccessGuard& access, const media::UploadStore& uploads);

    std::vector<model::ServerArt> list(model::ArtKind kind, const std::string& serverId,
                                       const std::string& userId);
    // The stickers of all the servers the user belongs to, each with its server's name.
    std::vector<model::ServerArt> availableStickers(const std::string& userId);

    // Asked before an upload's bytes are kept: refuses a user without the right, a bad or taken name and a
    // full server. Answers the name as it will be stored.
    std::string checkUpload(model::ArtKind kind, const std::string& serverId, const std::string& userId,
                            const std::string& name);
    // `url` is a stored upload whose bytes showed an allowed picture. Should the upload be refused after all
    // (another one took the name or the last place first), the picture is released.
    model::ServerArt add(model::ArtKind kind, const std::string& serverId, const std::string& userId,
                         const std::string& name, const std::string& url);
    void remove(model::ArtKind kind, const std::string& serverId, const std::string& userId,
                const std::string& artId);

  private:
    void release(const std::string& url);

    AccessGuard& access_;
    const media::UploadStore& uploads_;
    store::Database& database_;
    AuditTrail audit_;
};

}  // namespace kestrun::domain
