/*
 * Writes one full channels row on the caller's session, so the insert belongs to whatever
 * transaction the caller has open there and is undone with it.
 */
#include "store/ChannelRow.hpp"

#include <string>

#include "store/Query.hpp"

namespace kestrun::store {

void insertChannel(soci::session& sql, const model::Channel& channel) {
    // The type is stored as its name, which readers pass to parseChannelType. It and the flags are
    // named variables because soci::use refers to its argument until the statement runs.
    std::string type = model::channelTypeName(channel.type);
    int nsfw = channel.is_nsfw, announcement = channel.is_announcement, mediaOnly = channel.media_only;
    sql << "INSERT INTO channels (id, server_id, name, type, category_id, position, topic, slowmode_seconds, "
           "is_nsfw, is_announcement, media_only, user_limit) VALUES (:id, :server, :name, :type, :category, "
           ":position, :topic, :slowmode, :nsfw, :announcement, :media, :limit)",
        soci::use(channel.id), soci::use(channel.server_id), soci::use(channel.name), soci::use(type),
        soci::use(channel.category_id), soci::use(channel.position), soci::use(channel.topic),
        soci::use(channel.slowmode_seconds), soci::use(nsfw), soci::use(announcement), soci::use(mediaOnly),
        soci::use(channel.user_limit);
}

}  // namespace kestrun::store
