/*
 * Connects the HTTP paths for a server's emojis and stickers to domain::CustomArt and turns its
 * results into JSON. Both kinds share one set of handlers: a loop registers them once per ArtKind,
 * and each of these handlers takes its kind along into the domain calls. An upload passes through
 * checkUpload, keepPicture and add in that order, so an exception in one step keeps the later ones
 * from running. SignedInRoutes hands the handlers a call whose user is the one the domain acts
 * for.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/PictureUpload.hpp"
#include "api/QueryValue.hpp"
#include "api/Routes.hpp"
#include "domain/CustomArt.hpp"
#include "domain/ServerArtRules.hpp"
#include "wire/RecordJson.hpp"
#include "wire/ServerArtJson.hpp"

namespace kestrun::api {
namespace {

// The braces fill PictureRule by position, so the order of the four limits here has to follow that
// type's own order.
PictureRule pictureRuleOf(model::ArtKind kind) {
    const domain::ArtLimits& limits = domain::artLimits(kind);
    return {limits.max_bytes, limits.types, limits.too_large, limits.wrong_type};
}

}  // namespace

void addCustomArtRoutes(Router& router, domain::AuthService& auth, domain::CustomArt& art,
                        const media::UploadStore& uploads) {
    router.describe({
        {"GET", "/servers/:serverId/emojis", "A server's emojis", BodyKind::None},
        {"POST", "/servers/:serverId/emojis", "Add an emoji named by \"name\"", BodyKind::Multipart},
        {"DELETE", "/servers/:serverId/emojis/:artId", "Delete an emoji", BodyKind::None},
        {"GET", "/servers/:serverId/stickers", "A server's stickers", BodyKind::None},
        {"POST", "/servers/:serverId/stickers", "Add a sticker named by \"name\"", BodyKind::Multipart},
        {"DELETE", "/servers/:serverId/stickers/:artId", "Delete a sticker", BodyKind::None},
        {"GET", "/stickers/available", "Stickers of all own servers", BodyKind::None},
    });
    SignedInRoutes routes(router, auth);
    for (const auto kind : {model::ArtKind::Emoji, model::ArtKind::Sticker}) {
        const std::string list =
            std::string("/servers/:serverId/") + (kind == model::ArtKind::Emoji ? "emojis" : "stickers");
        // `kind` is copied because the loop variable is gone by the time a request arrives; `art`
        // and `uploads` are captured as references, so those objects must outlive the registered
        // handlers.
        routes.get(list, [&, kind](const SignedInCall& call) {
            return jsonResponse(200, wire::listToJson(art.list(kind, call.param("serverId"), call.user.id),
                                                      wire::serverArtToJson));
        });
        // The name and the right are checked before the picture is kept, so a refused upload keeps nothing.
        routes.post(list, [&, kind](const SignedInCall& call) {
            const std::string& serverId = call.param("serverId");
            // A missing name is passed on as an empty text, so checkUpload is the one place that
            // judges it. The name it returns, not the raw query value, is what gets stored.
            std::string name = art.checkUpload(kind, serverId, call.user.id,
                                               queryValue(call.request.query, "name").value_or(""));
            std::string url = keepPicture(call.request, uploads, "file", pictureRuleOf(kind));
            return jsonResponse(201, wire::serverArtToJson(art.add(kind, serverId, call.user.id, name, url)));
        });
        routes.remove(list + "/:artId", [&, kind](const SignedInCall& call) {
            art.remove(kind, call.param("serverId"), call.user.id, call.param("artId"));
            return successResponse();
        });
    }
    routes.get("/stickers/available", [&](const SignedInCall& call) {
        return jsonResponse(
            200, wire::listToJson(art.availableStickers(call.user.id), wire::availableStickerToJson));
    });
}

}  // namespace kestrun::api
