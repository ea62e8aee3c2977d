/*
 * Turns moderation requests into membership changes by running the same steps in the same order:
 * check the actor, write through the membership repository, drop the server's cached permissions
 * if a member left, write the audit entry, then publish the change. Refusals are thrown as
 * exceptions and leave the method at once, so a check placed before the write keeps a refused
 * request from changing anything. Kick, ban and timeout share one rank check, while listing and
 * lifting bans need only the right, and a nickname needs only membership.
 */
#include "domain/MemberModeration.hpp"

#include "domain/AccessGuard.hpp"
#include "domain/ChangeSink.hpp"
#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "domain/MemberTimeout.hpp"
#include "domain/PermissionCache.hpp"
#include "domain/Permissions.hpp"
#include "domain/Ranks.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {
namespace {
constexpr const char* kOwnerNotRemovable = "Der Besitzer kann nicht vom Server entfernt werden.";
constexpr const char* kSelfNotRemovable = "Du kannst dich nicht selbst vom Server entfernen.";
}  // namespace

// Blank text yields nullopt, which callers store as "no nickname". The limit counts code points,
// not bytes: 32 times "ä" takes 64 bytes in UTF-8 and still passes, a 33rd character is refused.
std::optional<std::string> normalizeNickname(const std::string& text) {
    std::string nickname = trim(text);
    if (nickname.empty()) return std::nullopt;
    if (codePointCount(nickname) > kMaxNicknameLength) {
        throw Refusal(RefusalKind::BadRequest, "Der Nickname darf höchstens 32 Zeichen lang sein.");
    }
    // The bytes are read as unsigned because with a signed char the bytes of "ä" would be
    // negative, fall below 0x20 and be refused as control characters.
    for (unsigned char ch : nickname) {
        if (ch < 0x20 || ch == 0x7F) {
            throw Refusal(RefusalKind::BadRequest, "Der Nickname darf keine Steuerzeichen enthalten.");
        }
    }
    return nickname;
}

MemberModeration::MemberModeration(store::Database& database, AccessGuard& access,
                                   PermissionCache& permissions, ChangeSink& changes)
    : access_(access),
      permissions_(permissions),
      changes_(changes),
      memberships_(database),
      users_(database),
      lookAlikes_(database),
      audit_(database) {}

// The right is tested first, so someone without it gets the same refusal whoever the target is.
// The target's standing comes from the permission cache, and its membership is not tested here:
// kick and timeout find that out themselves, ban does not require it.
void MemberModeration::checkAction(const std::string& serverId, const std::string& actorId,
                                   const std::string& targetId, std::int64_t right, const char* ownerText,
                                   const char* selfText) {
    model::MemberStanding actor = access_.requireServerRight(serverId, actorId, right);
    if (targetId == actorId) throw Refusal(RefusalKind::BadRequest, selfText);
    model::MemberStanding target = permissions_.of(serverId)->standing(targetId);
    if (target.owner) throw Refusal(RefusalKind::Forbidden, ownerText);
    if (!outranks(actor, target))
        throw Refusal(RefusalKind::Forbidden,
                      "Du kannst nur gegen Mitglieder vorgehen, deren höchste Rolle unter deiner liegt.");
}

std::string MemberModeration::nameOf(const std::string& userId) {
    auto user = users_.findById(userId);
    if (!user) throw Refusal(RefusalKind::NotFound, refusal_text::kUserNotFound);
    return user->username;
}

void MemberModeration::kick(const std::string& serverId, const std::string& actorId,
                            const std::string& targetId) {
    checkAction(serverId, actorId, targetId, permission::KICK_MEMBERS, kOwnerNotRemovable, kSelfNotRemovable);
    // Tested before the removal, so that kicking someone who is not a member leaves no audit entry
    // and announces nothing.
    if (!permissions_.of(serverId)->standing(targetId).member)
        throw Refusal(RefusalKind::NotFound, refusal_text::kMemberNotFound);
    std::string name = nameOf(targetId);
    memberships_.removeMember(serverId, targetId);
    // Must follow the removal: a cache entry rebuilt before it would still hold the member. It
    // also precedes the publishing, so whoever handles the change no longer meets the old
    // standing.
    permissions_.invalidate(serverId);
    audit_.record(serverId, actorId, model::AuditAction::MemberKicked,
                  {{"userId", targetId}, {"username", name}});
    changes_.publish(model::change::MemberLeft{serverId, targetId, model::change::MemberLeft::Cause::Kicked});
}

void MemberModeration::ban(const std::string& serverId, const std::string& actorId,
                           const std::string& targetId, const std::string& reason) {
    checkAction(serverId, actorId, targetId, permission::BAN_MEMBERS, kOwnerNotRemovable, kSelfNotRemovable);
    // Looked up before the ban is written, so an unknown user id is refused instead of being
    // banned.
    std::string name = nameOf(targetId);
    std::string text = trim(reason);
    if (codePointCount(text) > kMaxBanReasonLength)
        throw Refusal(RefusalKind::BadRequest, "Der Grund darf höchstens 512 Zeichen lang sein.");
    bool wasMember = memberships_.ban(serverId, targetId, newUuid(), text, isoTimestamp());
    audit_.record(serverId, actorId, model::AuditAction::MemberBanned,
                  {{"userId", targetId}, {"username", name}, {"reason", text}});
    // Banning someone who is not a member is audited too, but nobody left the server, so the
    // cached standings stay valid and there is no departure to announce.
    if (!wasMember) return;
    permissions_.invalidate(serverId);
    changes_.publish(model::change::MemberLeft{serverId, targetId, model::change::MemberLeft::Cause::Banned});
}

void MemberModeration::timeout(const std::string& serverId, const std::string& actorId,
                               const std::string& targetId, std::int64_t minutes) {
    // An out-of-range number of minutes is refused before any rights are looked at. For 0 there is
    // no end, so `until` stays empty and the stored timeout is cleared.
    auto end = timeoutEnd(minutes, std::chrono::system_clock::now());
    checkAction(serverId, actorId, targetId, permission::KICK_MEMBERS,
                "Der Besitzer des Servers kann keinen Timeout bekommen.",
                "Du kannst dir nicht selbst einen Timeout geben.");
    std::optional<std::string> until;
    if (end) until = isoTimestamp(*end);
    if (!memberships_.setTimeout(serverId, targetId, until))
        throw Refusal(RefusalKind::NotFound, refusal_text::kMemberNotFound);
    boost::json::object details{{"userId", targetId}, {"username", nameOf(targetId)}, {"minutes", minutes}};
    // Lifting a timeout is audited under the same action as giving one; it shows as `minutes` 0
    // with a null `until`.
    details["until"] = until ? boost::json::value(*until) : boost::json::value(nullptr);
    audit_.record(serverId, actorId, model::AuditAction::MemberTimedOut, details);
    changes_.publish(model::change::MembersChanged{serverId});
}

std::vector<model::Ban> MemberModeration::bans(const std::string& serverId, const std::string& actorId) {
    access_.requireServerRight(serverId, actorId, permission::BAN_MEMBERS);
    return memberships_.bans(serverId);
}

void MemberModeration::unban(const std::string& serverId, const std::string& actorId,
                             const std::string& targetId) {
    access_.requireServerRight(serverId, actorId, permission::BAN_MEMBERS);
    if (!memberships_.unban(serverId, targetId))
        throw Refusal(RefusalKind::NotFound, "Dieser Benutzer ist auf dem Server nicht gebannt.");
    // A ban can be lifted even if the account is not found; the audit entry then carries an empty
    // name.
    std::string name = users_.findById(targetId) ? users_.findById(targetId)->username : "";
    audit_.record(serverId, actorId, model::AuditAction::MemberUnbanned,
                  {{"userId", targetId}, {"username", name}});
    changes_.publish(model::change::MembersChanged{serverId});
}

void MemberModeration::setNickname(const std::string& serverId, const std::string& userId,
                                   const std::string& nickname) {
    access_.requireMember(serverId, userId);
    auto normalized = normalizeNickname(nickname);
    std::optional<std::string> skeleton;
    // The skeleton is stored together with the nickname it was computed from. Clearing the
    // nickname passes nullopt for both, so no skeleton of the old name stays behind.
    if (normalized) skeleton = lookAlikes_.checkNickname(*normalized, serverId, userId);
    memberships_.setNickname(serverId, userId, normalized, skeleton);
    changes_.publish(model::change::MembersChanged{serverId});
}

}  // namespace kestrun::domain
