/*
 * Manages the emojis and stickers of a server, from the check before an upload to the release of a
 * picture no longer needed. An upload takes two steps: checkUpload refuses early, before bytes are
 * kept, and add decides for good once the picture is stored. Since things can change in between,
 * add asks for the right again and frees the picture if the request fails there.
 */
#include "domain/CustomArt.hpp"

#include "domain/AccessGuard.hpp"
#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "domain/Permissions.hpp"
#include "domain/Refusal.hpp"
#include "domain/ServerArtRules.hpp"

namespace kestrun::domain {
namespace {

// Picks the audit action by kind; whatever is not an emoji counts as a sticker, here and in the
// two helpers below.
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
    : access_(access), uploads_(uploads), art_(database), people_(database), audit_(database) {}

std::vector<model::ServerArt> CustomArt::list(model::ArtKind kind, const std::string& serverId,
                                              const std::string& userId) {
    access_.requireMember(serverId, userId);
    return art_.list(kind, serverId);
}

// Needs no guard call, because the query itself starts from the user's memberships.
std::vector<model::ServerArt> CustomArt::availableStickers(const std::string& userId) {
    return art_.stickersOfMember(userId);
}

std::string CustomArt::checkUpload(model::ArtKind kind, const std::string& serverId,
                                   const std::string& userId, const std::string& name) {
    access_.requireServerRight(serverId, userId, permission::MANAGE_CHANNELS);
    std::string checked = artName(kind, name);
    if (art_.nameTaken(kind, serverId, checked)) throw Refusal(RefusalKind::Conflict, artNameTaken(kind));
    // The limit is the highest number allowed, so the test includes equality: with a limit of 50,
    // the 50th is accepted at a count of 49 and the next one refused at 50.
    if (art_.count(kind, serverId) >= artLimits(kind).max_count)
        throw Refusal(RefusalKind::BadRequest, artFull(kind));
    return checked;
}

model::ServerArt CustomArt::add(model::ArtKind kind, const std::string& serverId, const std::string& userId,
                                const std::string& name, const std::string& url) {
    model::ServerArt art{newUuid(), serverId, artName(kind, name), url, {}};
    store::ArtInsert outcome = store::ArtInsert::Added;
    try {
        access_.requireServerRight(serverId, userId, permission::MANAGE_CHANNELS);
        // The insertion receives the limit and reports a taken name or a full server itself, which
        // settles uploads that both passed checkUpload.
        outcome = art_.insert(kind, art, userId, isoTimestamp(), artLimits(kind).max_count);
    } catch (...) {
        // Runs for a lost right as well as for a failing store, then passes the same exception on.
        // Without it the picture would stay behind with no record naming it.
        release(url);
        throw;
    }
    if (outcome != store::ArtInsert::Added) {
        release(url);
        if (outcome == store::ArtInsert::NameTaken) throw Refusal(RefusalKind::Conflict, artNameTaken(kind));
        throw Refusal(RefusalKind::BadRequest, artFull(kind));
    }
    audit_.record(serverId, userId, createdAction(kind), {{idField(kind), art.id}, {"name", art.name}});
    return art;
}

void CustomArt::remove(model::ArtKind kind, const std::string& serverId, const std::string& userId,
                       const std::string& artId) {
    access_.requireServerRight(serverId, userId, permission::MANAGE_CHANNELS);
    auto removed = art_.remove(kind, serverId, artId);
    if (!removed) throw Refusal(RefusalKind::NotFound, artNotFound(kind));
    // Only after the record is gone, since release keeps a picture that is still in use.
    release(removed->url);
    audit_.record(serverId, userId, deletedAction(kind),
                  {{idField(kind), removed->id}, {"name", removed->name}});
}

// A picture may be named by more than one record, so it is deleted only when the last use has
// ended.
void CustomArt::release(const std::string& url) {
    if (!people_.uploadInUse(url)) uploads_.remove(url);
}

}  // namespace kestrun::domain
