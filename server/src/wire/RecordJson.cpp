/*
 * Builds the JSON for servers, channels, members, messages and the lists around them, without
 * changing the models. Larger converters call smaller ones: a message takes in its attachments,
 * reply preview, reactions and poll, and a member starts from userToJson. Optional texts go
 * through textOrNull, so the key stays with a null value; a search hit's role colour is the
 * exception. The viewer's id passes from messageToJson to pollToJson, which also reads the clock,
 * so the same poll can give another result for another viewer or at a later time.
 */
#include "wire/RecordJson.hpp"

#include <algorithm>
#include <boost/json/array.hpp>

#include "domain/PollRules.hpp"
#include "wire/JsonText.hpp"
#include "wire/UserJson.hpp"

namespace kestrun::wire {

// Also passed by name to listToJson for forum posts and thread messages, so an overload of this
// name would break those calls.
boost::json::object attachmentToJson(const model::Attachment& attachment) {
    return {{"url", attachment.url},
            {"filename", attachment.filename},
            {"mimetype", attachment.mimetype},
            {"size", attachment.size},
            {"is_spoiler", attachment.is_spoiler}};
}

namespace {

// The answered message's author and text, and its id so that a reader can jump to it.
boost::json::value replyToJson(const std::optional<model::ReplyPreview>& reply,
                               const std::optional<std::string>& answeredId) {
    // The preview decides, not the id: without a preview the whole reply is null, even if
    // answeredId is set. With a preview but no id, the object is still built and its id is null.
    if (!reply) return nullptr;
    return boost::json::object{
        {"id", textOrNull(answeredId)}, {"username", reply->username}, {"content", reply->content}};
}

}  // namespace

// Gives one object per option, in the poll's order. The result belongs to one viewer and must not
// be reused for another: with voter_ids {a, b}, viewer b gets votes 2 and voted_by_me true, while
// viewer c gets votes 2 and false.
boost::json::object pollToJson(const model::Poll& poll, const std::string& viewerId) {
    boost::json::array options;
    for (const auto& option : poll.options) {
        // Stays empty for an anonymous poll, so the key is there but no names are written. The
        // count comes from voter_ids instead: three votes in an anonymous poll read as votes 3 and
        // voters [].
        boost::json::array voters;
        if (!poll.anonymous) {
            for (const auto& name : option.voter_names)
                voters.push_back(boost::json::object{{"username", name}});
        }
        // Worked out for anonymous polls too, since it tells the viewer only about their own vote.
        // An option without votes gives false.
        bool votedByMe =
            std::find(option.voter_ids.begin(), option.voter_ids.end(), viewerId) != option.voter_ids.end();
        options.push_back(boost::json::object{{"id", option.id},
                                              {"text", option.text},
                                              {"emoji", textOrNull(option.emoji)},
                                              {"votes", option.voter_ids.size()},
                                              {"voted_by_me", votedByMe},
                                              {"voters", std::move(voters)}});
    }
    // closed is fixed at the moment of this call: an object made before the poll ends still says
    // false afterwards, and only a new one says true.
    return {{"id", poll.id},
            {"question", poll.question},
            {"options", std::move(options)},
            {"allow_multiple", poll.allow_multiple},
            {"anonymous", poll.anonymous},
            {"closed", domain::pollEnded(poll, std::chrono::system_clock::now())},
            {"expires_at", textOrNull(poll.expires_at)}};
}

// The full record, with the owner's id and the invite code. invitePreviewToJson and
// discoveryEntryToJson choose their own fields from the same model, so a field added here does not
// appear there by itself.
boost::json::object serverToJson(const model::Server& server) {
    return {{"id", server.id},
            {"name", server.name},
            {"description", server.description},
            {"icon", textOrNull(server.icon)},
            {"banner", textOrNull(server.banner)},
            {"banner_height", server.banner_height},
            {"invite_code", server.invite_code},
            {"owner_id", server.owner_id},
            {"is_public", server.is_public},
            {"member_count", server.member_count},
            {"updated_at", server.updated_at}};
}

boost::json::object roleToJson(const model::Role& role) {
    return {{"id", role.id},
            {"name", role.name},
            {"color", role.color},
            {"permissions", role.permissions},
            {"position", role.position},
            {"hoist", role.hoist},
            {"mentionable", role.mentionable},
            {"icon", textOrNull(role.icon)}};
}

// Adds the member's fields to the user's object instead of nesting it, so both share one level. A
// key named roles, timeout_until or nickname in userToJson would be overwritten here. The email is
// omitted.
boost::json::object memberToJson(const model::Member& member) {
    boost::json::object json = userToJson(member.user, EmailField::Omit);
    boost::json::array roles;
    for (const auto& role : member.roles) roles.push_back(roleToJson(role));
    json["roles"] = std::move(roles);
    json["timeout_until"] = textOrNull(member.timeout_until);
    json["nickname"] = textOrNull(member.nickname);
    return json;
}

boost::json::object categoryToJson(const model::Category& category) {
    return {{"id", category.id},
            {"server_id", category.server_id},
            {"name", category.name},
            {"position", category.position}};
}

// The type is written as its name and not as a number. category_id is null for a channel outside
// any category.
boost::json::object channelToJson(const model::Channel& channel) {
    return {{"id", channel.id},
            {"server_id", channel.server_id},
            {"name", channel.name},
            {"type", model::channelTypeName(channel.type)},
            {"category_id", textOrNull(channel.category_id)},
            {"position", channel.position},
            {"topic", channel.topic},
            {"slowmode_seconds", channel.slowmode_seconds},
            {"is_nsfw", channel.is_nsfw},
            {"is_announcement", channel.is_announcement},
            {"media_only", channel.media_only},
            {"user_limit", channel.user_limit}};
}

// count is the length of users, so the two always agree. A reaction without users is not filtered
// out and would read as count 0.
boost::json::array reactionsToJson(const std::vector<model::Reaction>& reactions) {
    boost::json::array list;
    for (const auto& reaction : reactions) {
        boost::json::array users;
        for (const auto& user : reaction.users) users.push_back(boost::json::string(user));
        list.push_back(boost::json::object{
            {"emoji", reaction.emoji}, {"count", reaction.users.size()}, {"users", users}});
    }
    return list;
}

// viewerId matters only for the poll. Without a poll the result is the same for every viewer and
// can be shared.
boost::json::object messageToJson(const model::Message& message, const std::string& viewerId) {
    // A value and not an array, because it must be able to hold null: a message without
    // attachments gives null here, where searchHitToJson and the forum converters give [].
    boost::json::value attachments = nullptr;
    if (!message.attachments.empty()) {
        boost::json::array list;
        for (const auto& attachment : message.attachments) list.push_back(attachmentToJson(attachment));
        attachments = std::move(list);
    }
    return {{"id", message.id},
            {"channel_id", message.channel_id},
            {"user_id", message.user_id},
            {"username", message.username},
            {"avatar", textOrNull(message.avatar)},
            {"content", message.content},
            {"created_at", message.created_at},
            {"edited_at", textOrNull(message.edited_at)},
            {"pinned", message.pinned},
            {"reply_message", replyToJson(message.reply_message, message.reply_to_id)},
            {"attachments", std::move(attachments)},
            {"reactions", reactionsToJson(message.reactions)},
            {"poll", message.poll ? boost::json::value(pollToJson(*message.poll, viewerId)) : nullptr},
            {"webhook_id", textOrNull(message.webhook_id)}};
}

// The message's fields and the channel's name lie on one level. Reactions, poll and reply are not
// part of a hit, so no viewer id is needed.
boost::json::object searchHitToJson(const model::SearchHit& hit) {
    const model::Message& message = hit.message;
    boost::json::array attachments;
    for (const auto& attachment : message.attachments) attachments.push_back(attachmentToJson(attachment));
    boost::json::object json{{"id", message.id},
                             {"channel_id", message.channel_id},
                             {"channel_name", hit.channel_name},
                             {"username", message.username},
                             {"avatar", textOrNull(message.avatar)},
                             {"content", message.content},
                             {"created_at", message.created_at},
                             {"attachments", std::move(attachments)}};
    // Left out when unset, not written as null.
    if (hit.role_color) json["role_color"] = *hit.role_color;
    return json;
}

// Holds at most one attachment, under a singular key. The cast to value gives both branches of the
// choice one type, so that the other can be null.
boost::json::object directMessageToJson(const model::DirectMessage& message) {
    return {{"id", message.id},
            {"sender_id", message.sender_id},
            {"receiver_id", message.receiver_id},
            {"username", message.username},
            {"avatar", textOrNull(message.avatar)},
            {"content", message.content},
            {"created_at", message.created_at},
            {"edited_at", textOrNull(message.edited_at)},
            {"reply_message", replyToJson(message.reply_message, message.reply_to_id)},
            {"attachment",
             message.attachment ? boost::json::value(attachmentToJson(*message.attachment)) : nullptr}};
}

// Leaves out the owner, the invite code and is_public, among others. A field added here becomes
// visible to people who have not joined.
boost::json::object invitePreviewToJson(const model::Server& server) {
    return {{"id", server.id},
            {"name", server.name},
            {"description", server.description},
            {"icon", textOrNull(server.icon)},
            {"member_count", server.member_count}};
}

// The member count is called members here, but member_count in serverToJson and
// invitePreviewToJson. is_public is not looked at, so the caller decides which servers are listed.
boost::json::object discoveryEntryToJson(const model::Server& server) {
    return {{"id", server.id},
            {"name", server.name},
            {"description", server.description},
            {"icon", textOrNull(server.icon)},
            {"members", server.member_count},
            {"invite_code", server.invite_code}};
}

// Two flat lists in the order given: a channel points to its category by category_id and is not
// nested in it. Both keys are present even when a list is empty.
boost::json::object channelListToJson(const std::vector<model::Channel>& channels,
                                      const std::vector<model::Category>& categories) {
    return {{"channels", listToJson(channels, channelToJson)},
            {"categories", listToJson(categories, categoryToJson)}};
}

// The two lists differ in shape: a channel is an object with its level and end, null when it has
// none, while a server is just its id.
boost::json::object mutesToJson(const model::Mutes& mutes) {
    boost::json::array channels, servers;
    for (const auto& level : mutes.channels) {
        channels.push_back(boost::json::object{
            {"channel_id", level.channel_id}, {"level", level.level}, {"until", textOrNull(level.until)}});
    }
    for (const auto& id : mutes.servers) servers.push_back(boost::json::string(id));
    return {{"channels", std::move(channels)}, {"servers", std::move(servers)}};
}

// A flat object in which only avatar and note can be null.
boost::json::object bookmarkToJson(const model::Bookmark& bookmark) {
    return {{"id", bookmark.id},
            {"message_id", bookmark.message_id},
            {"server_id", bookmark.server_id},
            {"channel_id", bookmark.channel_id},
            {"channel_name", bookmark.channel_name},
            {"username", bookmark.username},
            {"avatar", textOrNull(bookmark.avatar)},
            {"content", bookmark.content},
            {"msg_created_at", bookmark.msg_created_at},
            {"note", textOrNull(bookmark.note)}};
}

boost::json::object recentConversationToJson(const model::RecentConversation& conversation) {
    return {{"other_id", conversation.other_id},
            {"username", conversation.username},
            {"avatar", textOrNull(conversation.avatar)},
            {"last_message", conversation.last_message},
            {"last_message_at", conversation.last_message_at},
            {"last_sender_id", conversation.last_sender_id}};
}

}  // namespace kestrun::wire
