/*
 * Registers the routes that list, add and delete a server's emojis and stickers, and one that
 * lists the stickers available to a user. Both kinds share the same handlers: a table supplies
 * paths and summaries, and the captured kind tells the art service and the picture limits which is
 * meant. An upload goes through checkUpload, keepPicture and add, in that order.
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

// Passes the domain's limits for this kind to the upload helper, so sizes, types and refusal texts
// are kept in one place.
PictureRule pictureRuleOf(model::ArtKind kind) {
    const domain::ArtLimits& limits = domain::artLimits(kind);
    return {limits.max_bytes, limits.types, limits.too_large, limits.wrong_type};
}

}  // namespace

void addCustomArtRoutes(Router& router, domain::AuthService& auth, domain::CustomArt& art,
                        const media::UploadStore& uploads) {
    SignedInRoutes routes(router, auth);
    struct Family {
        model::ArtKind kind;
        const char* path;
        const char* listSummary;
        const char* addSummary;
        const char* deleteSummary;
    };
    for (const Family& family :
         {Family{model::ArtKind::Emoji, "/servers/:serverId/emojis", "A server's emojis",
                 "Add an emoji named by \"name\"", "Delete an emoji"},
          Family{model::ArtKind::Sticker, "/servers/:serverId/stickers", "A server's stickers",
                 "Add a sticker named by \"name\"", "Delete a sticker"}}) {
        // The handlers capture this copy by value. The family entry belongs to the loop's
        // temporary list and is gone by the time a request arrives, so they must not use it.
        const model::ArtKind kind = family.kind;
        const std::string list = family.path;
        routes.get(list, family.listSummary, [&, kind](const SignedInCall& call) {
            return jsonResponse(200, wire::listToJson(art.list(kind, call.param("serverId"), call.user.id),
                                                      wire::serverArtToJson));
        });
        // The name and the right are checked before the picture is kept, so a refused upload keeps nothing.
        routes.post(list, family.addSummary, BodyKind::Multipart, [&, kind](const SignedInCall& call) {
            const std::string& serverId = call.param("serverId");
            // The name comes from the query, as the body carries the picture. The name that
            // checkUpload returns is the one passed to add, not the raw query text.
            std::string name = art.checkUpload(kind, serverId, call.user.id,
                                               queryValue(call.request.query, "name").value_or(""));
            std::string url = keepPicture(call.request, uploads, "file", pictureRuleOf(kind));
            return jsonResponse(201, wire::serverArtToJson(art.add(kind, serverId, call.user.id, name, url)));
        });
        routes.remove(list + "/:artId", family.deleteSummary, [&, kind](const SignedInCall& call) {
            art.remove(kind, call.param("serverId"), call.user.id, call.param("artId"));
            return successResponse();
        });
    }
    routes.get("/stickers/available", "Stickers of all own servers", [&](const SignedInCall& call) {
        return jsonResponse(
            200, wire::listToJson(art.availableStickers(call.user.id), wire::availableStickerToJson));
    });
}

}  // namespace kestrun::api
