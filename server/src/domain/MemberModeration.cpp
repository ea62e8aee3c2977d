#include "domain/MemberModeration.hpp"

#include "domain/AccessGuard.hpp"
#include "domain/ChangeSink.hpp"
#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "domain/PermissionCache.hpp"
#include "domain/Permissions.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {

std::optional<std::string> normalizeNickname(const std::string& text) {
    std::string nickname = trim(text);
    if (nickname.empty()) return std::nullopt;
    if (codePointCount(nickname) > kMaxNicknameLength) {
        throw Refusal(RefusalKind::BadRequest, "Der Nickname darf höchstens 32 Zeichen lang sein.");
    }
    for (unsigned char ch : nickname) {
        if (ch < 0x20 || ch == 0x7F) {
            throw Refusal(RefusalKind::BadRequest, "Der Nickname darf keine Steuerzeichen enthalten.");
        }
    }
    return nickname;
}

MemberModeration::MemberModeration(store::Database& database, AccessGuard& access,
                                   PermissionCache& permissions, ChangeSink& changes)
    : access_(access), permissions_(permissions), changes_(changes), community_(database), users_(database) {}

void MemberModeration::checkRemoval(const std::string& serverId, const std::string& actorId,
                                    const std::string& targetId, std::int64_t right) {
    access_.requireServerRight(serverId, actorId, right);
    if (targetId == actorId)
        throw Refusal(RefusalKind::BadRequest, "Du kannst dich nicht selbst vom Server entfernen.");
    if (permissions_.of(serverId)->standing(targetId).owner)
        throw Refusal(RefusalKind::Forbidden, "Der Besitzer kann nicht vom Server entfernt werden.");
}

void MemberModeration::kick(const std::string& serverId, const std::string& actorId,
                            const std::string& targetId) {
    checkRemoval(serverId, actorId, targetId, permission::KICK_MEMBERS);
    if (!permissions_.of(serverId)->standing(targetId).member)
        throw Refusal(RefusalKind::NotFound, refusal_text::kMemberNotFound);
    community_.removeMember(serverId, targetId);
    permissions_.invalidate(serverId);
    changes_.publish(model::change::MemberLeft{serverId, targetId, model::change::MemberLeft::Cause::Kicked});
}

void MemberModeration::ban(const std::string& serverId, const std::string& actorId,
                           const std::string& targetId, const std::string& reason) {
    checkRemoval(serverId, actorId, targetId, permission::BAN_MEMBERS);
    if (!users_.findById(targetId)) throw Refusal(RefusalKind::NotFound, refusal_text::kUserNotFound);
    std::string text = trim(reason);
    if (codePointCount(text) > kMaxBanReasonLength)
        throw Refusal(RefusalKind::BadRequest, "Der Grund darf höchstens 512 Zeichen lang sein.");
    bool wasMember = community_.ban(serverId, targetId, newUuid(), text, isoTimestamp());
    if (!wasMember) return;
    permissions_.invalidate(serverId);
    changes_.publish(model::change::MemberLeft{serverId, targetId, model::change::MemberLeft::Cause::Banned});
}

void MemberModeration::setNickname(const std::string& serverId, const std::string& userId,
                                   const std::string& nickname) {
    access_.requireMember(serverId, userId);
    community_.setNickname(serverId, userId, normalizeNickname(nickname));
    changes_.publish(model::change::MembersChanged{serverId});
}

}  // namespace kestrun::domain
