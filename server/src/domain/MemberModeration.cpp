#include "domain/MemberModeration.hpp"

#include "domain/Clock.hpp"
#include "domain/CommunityService.hpp"
#include "domain/Crypto.hpp"
#include "domain/DomainError.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {

std::optional<std::string> normalizeNickname(const std::string& text) {
    std::string nickname = trim(text);
    if (nickname.empty()) return std::nullopt;
    if (codePointCount(nickname) > kMaxNicknameLength) {
        throw DomainError(ErrorKind::BadRequest, "Der Nickname darf höchstens 32 Zeichen lang sein.");
    }
    for (unsigned char ch : nickname) {
        if (ch < 0x20 || ch == 0x7F) {
            throw DomainError(ErrorKind::BadRequest, "Der Nickname darf keine Steuerzeichen enthalten.");
        }
    }
    return nickname;
}

MemberModeration::MemberModeration(store::Database& database, CommunityService& community)
    : community_(community), users_(database) {}

void MemberModeration::checkRemoval(const std::string& serverId, const std::string& actorId,
                                    const std::string& targetId, std::int64_t right) {
    auto& repository = community_.repository();
    MemberStanding actor = repository.standing(serverId, actorId);
    if (!actor.member) throw DomainError(ErrorKind::NotFound, "Server nicht gefunden.");
    if (!has(serverPermissions(actor), right)) {
        throw DomainError(ErrorKind::Forbidden, "Dafür fehlt dir die Berechtigung.");
    }
    if (targetId == actorId) {
        throw DomainError(ErrorKind::BadRequest, "Du kannst dich nicht selbst vom Server entfernen.");
    }
    auto server = repository.server(serverId);
    if (server && server->owner_id == targetId) {
        throw DomainError(ErrorKind::Forbidden, "Der Besitzer kann nicht vom Server entfernt werden.");
    }
}

void MemberModeration::kick(const std::string& serverId, const std::string& actorId,
                            const std::string& targetId) {
    checkRemoval(serverId, actorId, targetId, permission::KICK_MEMBERS);
    auto& repository = community_.repository();
    if (!repository.standing(serverId, targetId).member) {
        throw DomainError(ErrorKind::NotFound, "Mitglied nicht gefunden.");
    }
    repository.removeMember(serverId, targetId);
}

bool MemberModeration::ban(const std::string& serverId, const std::string& actorId,
                           const std::string& targetId, const std::string& reason) {
    checkRemoval(serverId, actorId, targetId, permission::BAN_MEMBERS);
    if (!users_.findById(targetId)) throw DomainError(ErrorKind::NotFound, "Benutzer nicht gefunden.");
    std::string text = trim(reason);
    if (codePointCount(text) > kMaxBanReasonLength) {
        throw DomainError(ErrorKind::BadRequest, "Der Grund darf höchstens 512 Zeichen lang sein.");
    }
    return community_.repository().ban(serverId, targetId, newUuid(), text, isoTimestamp());
}

void MemberModeration::setNickname(const std::string& serverId, const std::string& userId,
                                   const std::string& nickname) {
    if (!community_.repository().standing(serverId, userId).member) {
        throw DomainError(ErrorKind::NotFound, "Server nicht gefunden.");
    }
    community_.repository().setNickname(serverId, userId, normalizeNickname(nickname));
}

}  // namespace kestrun::domain
