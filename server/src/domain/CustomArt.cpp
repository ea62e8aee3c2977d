#include "domain/CustomArt.hpp"

#include "domain/AccessGuard.hpp"
#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "domain/Permissions.hpp"
#include "domain/Refusal.hpp"
#include "domain/ServerArtRules.hpp"
#include "store/PeopleRepository.hpp"
#include "store/ServerArtRepository.hpp"

namespace kestrun::domain {
namespace {

model::AuditAction createdAction(model::ArtKind kind) {
    return kind == model::ArtKind::Emoji ? model::AuditAction::EmojiCreated
                                         : model::AuditAction::StickerCreated;
}

model::AuditAction deletedAction(model::ArtKind kind) {
    return kind == model::ArtKind::Emoji ? model::AuditAction::EmojiDeleted
                                         : model::AuditAction::StickerDeleted;
}

const char* idField(model::ArtKind kind) { return kind == model::ArtKind::Emoji ? "emojiId" : "stickerId"; }

}  // namespace

CustomArt::CustomArt(store::Database& database, AccessGuard& access, const media::UploadStore& uploads)
    : access_(access), uploads_(uploads), database_(database), audit_(database) {}

std::vector<model::ServerArt> CustomArt::list(model::ArtKind kind, const std::string& serverId,
                                              const std::string& userId) {
    store::ServerArtRepository art(database_);
    access_.requireMember(serverId, userId);
    return art.list(kind, serverId);
}

std::vector<model::ServerArt> CustomArt::availableStickers(const std::string& userId) {
    store::ServerArtRepository art(database_);
    return art.stickersOfMember(userId);
}

std::string CustomArt::checkUpload(model::ArtKind kind, const std::string& serverId,
                                   const std::string& userId, const std::string& name) {
    store::ServerArtRepository art(database_);
    access_.requireServerRight(serverId, userId, permission::MANAGE_CHANNELS);
    std::string checked = artName(kind, name);
    if (art.nameTaken(kind, serverId, checked)) throw Refusal(RefusalKind::Conflict, artNameTaken(kind));
    if (art.count(kind, serverId) >= artLimits(kind).max_count)
        throw Refusal(RefusalKind::BadRequest, artFull(kind));
    return checked;
}

model::ServerArt CustomArt::add(model::ArtKind kind, const std::string& serverId, const std::string& userId,
                                const std::string& name, const std::string& url) {
    store::ServerArtRepository art(database_);
    model::ServerArt added{newUuid(), serverId, artName(kind, name), url, {}};
    store::ArtInsert outcome = store::ArtInsert::Added;
    try {
        access_.requireServerRight(serverId, userId, permission::MANAGE_CHANNELS);
        outcome = art.insert(kind, added, userId, isoTimestamp(), artLimits(kind).max_count);
    } catch (...) {
        release(url);
        throw;
    }
    if (outcome != store::ArtInsert::Added) {
        release(url);
        if (outcome == store::ArtInsert::NameTaken) throw Refusal(RefusalKind::Conflict, artNameTaken(kind));
        throw Refusal(RefusalKind::BadRequest, artFull(kind));
    }
    audit_.record(serverId, userId, createdAction(kind), {{idField(kind), added.id}, {"name", added.name}});
    return added;
}

void CustomArt::remove(model::ArtKind kind, const std::string& serverId, const std::string& userId,
                       const std::string& artId) {
    store::ServerArtRepository art(database_);
    access_.requireServerRight(serverId, userId, permission::MANAGE_CHANNELS);
    auto removed = art.remove(kind, serverId, artId);
    if (!removed) throw Refusal(RefusalKind::NotFound, artNotFound(kind));
    release(removed->url);
    audit_.record(serverId, userId, deletedAction(kind),
                  {{idField(kind), removed->id}, {"name", removed->name}});
}

void CustomArt::release(const std::string& url) {
    store::PeopleRepository people(database_);
    if (!people.uploadInUse(url)) uploads_.remove(url);
}

}  // namespace kestrun::domain
