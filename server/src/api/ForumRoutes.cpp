/*
 * Registers the routes for forum posts, their tags, replies and toggles, and the caller's own view
 * of a forum. Handlers read the path and JSON body into domain values and leave the decisions to
 * the forum service. Starting a post takes the most preparation: the tag ids and the attachment
 * are checked for their form before the service is called. Forum-wide routes are found by channel
 * id, while toggles and replies need only the post's id.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/ForumService.hpp"
#include "domain/Refusal.hpp"
#include "wire/ForumJson.hpp"
#include "wire/RecordJson.hpp"

namespace kestrun::api {
namespace {

// The chosen tag ids; none when the field is left out.
std::vector<std::string> tagIdsOf(const boost::json::object& body) {
    // Null is handled here because requireArray would refuse it. Order and duplicates are kept as
    // sent: ["a", "a"] gives two entries.
    std::vector<std::string> ids;
    if (!body.contains("tagIds") || body.at("tagIds").is_null()) return ids;
    for (const auto& id : requireArray(body, "tagIds")) {
        // One entry that is not text refuses the whole request; none is skipped silently.
        if (!id.is_string())
            throw domain::Refusal(domain::RefusalKind::BadRequest, "Tags werden mit ihren Ids angegeben.");
        ids.emplace_back(id.as_string());
    }
    return ids;
}

// A file from "/upload/attachment" as the composer sends it, with "isSpoiler" beside the upload's fields.
std::optional<model::Attachment> attachmentOf(const boost::json::object& body) {
    const boost::json::value* value = body.if_contains("attachment");
    // Left out and null both mean a post without a file. Anything else must be a complete
    // attachment, so a broken one is refused rather than dropped.
    if (value == nullptr || value->is_null()) return std::nullopt;
    const boost::json::object& object = requireObject(*value, "Der Anhang");
    const boost::json::value* size = object.if_contains("size");
    boost::system::error_code error;
    // The conversion must be exact: 2048 passes, while 12.5 or the text "2048" sets the error.
    std::int64_t bytes = size == nullptr ? 0 : size->to_number<std::int64_t>(error);
    // A missing size never reaches to_number and so leaves the error unset, which is why it needs
    // its own test; otherwise it would count as 0 bytes.
    if (size == nullptr || error)
        throw domain::Refusal(domain::RefusalKind::BadRequest, "Der Anhang ist unvollständig.");
    // The url, filename and mimetype are required, and a missing one is refused by its field name.
    // Without isSpoiler the file is not a spoiler.
    return model::Attachment{requireString(object, "url"), requireString(object, "filename"),
                             requireString(object, "mimetype"), bytes,
                             optionalBool(object, "isSpoiler").value_or(false)};
}

}  // namespace

void addForumRoutes(Router& router, domain::AuthService& auth, domain::ForumService& forums) {
    SignedInRoutes routes(router, auth);
    const std::string forum = "/channels/:channelId/forum";
    routes.get(forum + "/posts", "A forum's posts", [&](const SignedInCall& call) {
        return jsonResponse(200, wire::listToJson(forums.posts(call.user.id, call.param("channelId")),
                                                  wire::forumPostToJson));
    });
    routes.post(forum + "/posts", "Start a forum post", BodyKind::Json, [&](const SignedInCall& call) {
        auto body = parseObject(call.request);
        // The fields are read from left to right, so a missing title is reported before a bad tag
        // or attachment. Missing content becomes blank text and does not stop the request here.
        model::NewForumPost request{requireString(body, "title"),
                                    optionalString(body, "content").value_or(""), tagIdsOf(body),
                                    attachmentOf(body)};
        // The service gets the whole user here, where the other forum calls pass only the id.
        return jsonResponse(
            201, wire::forumPostToJson(forums.createPost(call.user, call.param("channelId"), request)));
    });
    routes.get(forum + "/tags", "A forum's tags", [&](const SignedInCall& call) {
        return jsonResponse(
            200, wire::listToJson(forums.tags(call.user.id, call.param("channelId")), wire::forumTagToJson));
    });
    routes.post(forum + "/tags", "Create a forum tag", BodyKind::Json, [&](const SignedInCall& call) {
        auto body = parseObject(call.request);
        // The name must be present, though it may be blank as far as this check goes; a missing
        // emoji reaches the service as no value, not as blank text.
        return jsonResponse(201, wire::forumTagToJson(forums.addTag(call.user.id, call.param("channelId"),
                                                                    requireString(body, "name"),
                                                                    optionalString(body, "emoji"))));
    });
    routes.remove(forum + "/tags/:tagId", "Delete a forum tag", [&](const SignedInCall& call) {
        forums.removeTag(call.user.id, call.param("channelId"), call.param("tagId"));
        return successResponse();
    });
    routes.get(forum + "/view-prefs", "The own view of a forum", [&](const SignedInCall& call) {
        return jsonResponse(
            200, wire::forumViewPrefsToJson(forums.viewPrefs(call.user.id, call.param("channelId"))));
    });
    routes.add({"PUT", forum + "/view-prefs", "Store the own view of a forum", BodyKind::Json},
               [&](const SignedInCall& call) {
                   auto body = parseObject(call.request);
                   // Both modes are required, so a client that changes one must send the other
                   // again. Their values are not checked here, only that they are text.
                   forums.saveViewPrefs(call.user.id, call.param("channelId"),
                                        requireString(body, "viewMode"), requireString(body, "sortMode"));
                   return successResponse();
               });
    routes.post("/forum/posts/:postId/upvote", "Toggle the own upvote of a post", BodyKind::None,
                [&](const SignedInCall& call) {
                    // The request carries no wanted state, here as for pin and archive below, so a
                    // client that sends it again after a lost answer asks for another toggle.
                    forums.toggleUpvote(call.user.id, call.param("postId"));
                    return successResponse();
                });
    routes.post("/forum/posts/:postId/pin", "Pin or unpin a post", BodyKind::None,
                [&](const SignedInCall& call) {
                    forums.togglePinned(call.user.id, call.param("postId"));
                    return successResponse();
                });
    routes.post("/forum/posts/:postId/archive", "Archive or reopen a post", BodyKind::None,
                [&](const SignedInCall& call) {
                    forums.toggleArchived(call.user.id, call.param("postId"));
                    return successResponse();
                });
    routes.get("/threads/:postId/messages", "The replies of a post", [&](const SignedInCall& call) {
        return jsonResponse(200, wire::listToJson(forums.replies(call.user.id, call.param("postId")),
                                                  wire::threadMessageToJson));
    });
}

}  // namespace kestrun::api
