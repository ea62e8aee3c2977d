/*
 * Adds the routes for changing, picturing and deleting a server, and for its timeouts and bans.
 * Settings and pictures go to the server administration, timeouts and bans to the member
 * moderation, each time with the signed-in user's id as the one who acts. The icon and banner
 * routes share one helper that asks for ownership, stores the file and then records its path. The
 * services and the upload store are captured by reference and must outlive the router.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/PictureUpload.hpp"
#include "api/Routes.hpp"
#include "domain/MemberModeration.hpp"
#include "domain/Refusal.hpp"
#include "domain/ServerAdmin.hpp"
#include "media/UploadStore.hpp"
#include "wire/RecordJson.hpp"

namespace kestrun::api {
namespace {

using domain::Refusal;
using domain::RefusalKind;

// A missing field stays missing and does not turn into 0, which would read as a value the client
// had sent.
std::optional<std::int64_t> optionalWide(const boost::json::object& body, const char* field) {
    auto value = optionalInteger(body, field);
    if (!value) return std::nullopt;
    return *value;
}

// The fields are named one by one, so a field added to the ban record reaches clients only once it
// is listed here. No bans give an empty list, not null.
boost::json::array bansToJson(const std::vector<model::Ban>& bans) {
    boost::json::array list;
    for (const model::Ban& ban : bans) {
        list.push_back(boost::json::object{
            {"id", ban.id}, {"user_id", ban.user_id}, {"username", ban.username}, {"reason", ban.reason}});
    }
    return list;
}

// Keeps the picture in the form field `field` as the server's icon or banner. The owner is asked first, so
// no one else's bytes are kept.
http::Response keepServerPicture(const SignedInCall& call, domain::ServerAdmin& admin,
                                 const media::UploadStore& uploads, domain::ServerAdmin::Picture picture,
                                 const char* field) {
    const std::string& serverId = call.param("serverId");
    admin.requireOwner(serverId, call.user.id);
    // The file has to be kept first, because the path the store answers is what `setPicture`
    // records.
    std::string url = keepPicture(call.request, uploads, field, domain::kMaxServerPictureBytes);
    admin.setPicture(serverId, call.user.id, picture, url);
    // `field` serves twice, as the name of the form field read and as the key of the answer: an
    // upload in "icon" is answered with {"icon": path}.
    return jsonResponse(200, boost::json::object{{field, url}});
}

}  // namespace

void addServerAdminRoutes(Router& router, domain::AuthService& auth, domain::ServerAdmin& admin,
                          domain::MemberModeration& moderation, const media::UploadStore& uploads,
                          domain::UsageLimits& usage) {
    SignedInRoutes routes(router, auth);
    routes.patch(
        "/servers/:serverId", "Change a server's settings", BodyKind::Json, [&](const SignedInCall& call) {
            boost::json::object body = parseObject(call.request);
            // Fields the body leaves out are passed on as unset, so the service can tell them from
            // fields that were sent.
            model::Server server =
                admin.update(call.param("serverId"), call.user.id, optionalString(body, "name"),
                             optionalString(body, "description"), optionalWide(body, "banner_height"));
            return jsonResponse(200, wire::serverToJson(server));
        });
    routes.post("/servers/:serverId/invite-code",
                "Give a server a new invite code; the old one stops working", BodyKind::None,
                [&](const SignedInCall& call) {
                    return jsonResponse(
                        200, wire::serverToJson(admin.renewInvite(call.param("serverId"), call.user.id)));
                });
    routes.remove("/servers/:serverId", "Delete a server", [&](const SignedInCall& call) {
        admin.remove(call.param("serverId"), call.user.id);
        return successResponse();
    });
    routes.post("/servers/:serverId/members/:userId/timeout", "Time a member out, or end the timeout",
                BodyKind::Json, [&](const SignedInCall& call) {
                    auto minutes = optionalInteger(parseObject(call.request), "durationMinutes");
                    // Only a missing duration is refused here. Zero and negative numbers go on to
                    // the moderation service, which decides what they mean.
                    if (!minutes)
                        throw Refusal(RefusalKind::BadRequest,
                                      "Bitte gib die Dauer des Timeouts in Minuten an.");
                    // The acting user comes before the member concerned, here and in `unban`. The
                    // role service takes the acting user last, so calls cannot be copied between
                    // the two without reordering.
                    moderation.timeout(call.param("serverId"), call.user.id, call.param("userId"), *minutes);
                    return successResponse();
                });
    routes.get("/servers/:serverId/bans", "A server's bans", [&](const SignedInCall& call) {
        return jsonResponse(200, bansToJson(moderation.bans(call.param("serverId"), call.user.id)));
    });
    routes.remove("/servers/:serverId/bans/:userId", "Lift a ban", [&](const SignedInCall& call) {
        moderation.unban(call.param("serverId"), call.user.id, call.param("userId"));
        return successResponse();
    });
    // Uses `add` because an upload needs a head check, which runs before the body is read and can
    // turn a request away without receiving the file. Ownership of the server is not part of what
    // is passed to it; the handler asks for that before the picture is kept.
    routes.add(
        {"POST", "/upload/server-icon/:serverId", "Upload a server icon", BodyKind::Multipart},
        [&](const SignedInCall& call) {
            return keepServerPicture(call, admin, uploads, domain::ServerAdmin::Picture::Icon, "icon");
        },
        uploadHeadCheck(auth, usage));
    routes.add(
        {"POST", "/upload/server-banner/:serverId", "Upload a server banner", BodyKind::Multipart},
        [&](const SignedInCall& call) {
            // The enum value and the field name belong together: the first picks what is replaced
            // on the server, the second where the form holds the file.
            return keepServerPicture(call, admin, uploads, domain::ServerAdmin::Picture::Banner, "banner");
        },
        uploadHeadCheck(auth, usage));
}

}  // namespace kestrun::api
