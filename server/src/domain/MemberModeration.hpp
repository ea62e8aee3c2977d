#pragma once

#include <optional>
#include <string>

#include "store/CommunityRepository.hpp"
#include "store/UserRepository.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

class AccessGuard;
class ChangeSink;
class PermissionCache;

constexpr std::size_t kMaxNicknameLength = 32;
constexpr std::size_t kMaxBanReasonLength = 512;

// The nickname to store: trimmed, none when blank; refuses more than 32 characters and control characters.
std::optional<std::string> normalizeNickname(const std::string& text);

// Removing members from a server and members' own names there. The owner can never be removed, and
// nobody removes themselves this way (leaving is its own request). Every change is announced to the change
// sink.
class MemberModeration {
  public:
    MemberModeration(store::Database& database, AccessGuard& access, PermissionCache& permissions,
                     ChangeSink& changes);

    // Owner, KICK_MEMBERS or ADMINISTRATOR.
    void kick(const std::string& serverId, const std::string& actorId, const std::string& targetId);
    // Owner, BAN_MEMBERS or ADMINISTRATOR. The user need not be a member any more.
    void ban(const std::string& serverId, const std::string& actorId, const std::string& targetId,
             const std::string& reason);
    void setNickname(const std::string& serverId, const std::string& userId, const std::string& nickname);

  private:
    // Refuses an actor who is no member or lacks the right, and removing oneself or the owner.
    void checkRemoval(const std::string& serverId, const std::string& actorId, const std::string& targetId,
                      std::int64_t right);

    AccessGuard& access_;
    PermissionCache& permissions_;
    ChangeSink& changes_;
    store::CommunityRepository community_;
    store::UserRepository users_;
};

}  // namespace kestrun::domain
