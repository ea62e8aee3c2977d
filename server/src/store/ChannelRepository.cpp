/*
 * Keeps a server's channels, categories and permission overwrites in SQL tables and turns their
 * rows into model objects. Methods hand a lambda to database_.read or database_.write, and the
 * statements inside one write lambda take effect as one transaction. Rows are read by column
 * number, so a SELECT list and its reader must agree. New channels and categories get the position
 * after the highest one in their group, deleteCategory renumbers what it moves, and the place
 * methods store positions chosen by the caller.
 */
#include "store/ChannelRepository.hpp"

#include "store/ChannelRow.hpp"
#include "store/Database.hpp"
#include "store/Query.hpp"
#include "store/RowReader.hpp"

namespace kestrun::store {
namespace {

// readChannel takes these columns by number, so a column added or moved here must be added or
// moved there too.
const char* const kChannelColumns =
    "id, server_id, name, type, category_id, position, topic, slowmode_seconds, is_nsfw, is_announcement, "
    "media_only, user_limit";

model::Channel readChannel(const RowReader& row) {
    model::Channel channel;
    channel.id = row.text(0);
    channel.server_id = row.text(1);
    channel.name = row.text(2);
    // A type name that parseChannelType does not know gives a text channel, so one odd row does
    // not make the whole list fail.
    channel.type = model::parseChannelType(row.text(3)).value_or(model::ChannelType::Text);
    // A NULL here means that the channel stands outside all categories, which createChannel and
    // deleteCategory rely on.
    channel.category_id = row.optionalText(4);
    channel.position = static_cast<int>(row.integer(5));
    channel.topic = row.text(6);
    channel.slowmode_seconds = static_cast<int>(row.integer(7));
    channel.is_nsfw = row.flag(8);
    channel.is_announcement = row.flag(9);
    channel.media_only = row.flag(10);
    channel.user_limit = static_cast<int>(row.integer(11));
    return channel;
}

}  // namespace

// Positions count per category, so channels of different categories can share one; the name then
// settles their order, and callers do the grouping by category_id.
std::vector<model::Channel> ChannelRepository::channels(const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::Channel>(
            sql,
            std::string("SELECT ") + kChannelColumns +
                " FROM channels WHERE server_id = :server ORDER BY position, name",
            readChannel, serverId);
    });
}

std::vector<model::Category> ChannelRepository::categories(const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::Category>(
            sql,
            "SELECT id, server_id, name, position FROM categories WHERE server_id = :server ORDER BY "
            "position",
            [](const RowReader& row) {
                return model::Category{row.text(0), row.text(1), row.text(2),
                                       static_cast<int>(row.integer(3))};
            },
            serverId);
    });
}

std::optional<model::Channel> ChannelRepository::channel(const std::string& channelId) {
    return database_.read([&](soci::session& sql) {
        return selectOne<model::Channel>(
            sql, std::string("SELECT ") + kChannelColumns + " FROM channels WHERE id = :id", readChannel,
            channelId);
    });
}

std::optional<model::Category> ChannelRepository::category(const std::string& categoryId) {
    return database_.read([&](soci::session& sql) {
        return selectOne<model::Category>(
            sql, "SELECT id, server_id, name, position FROM categories WHERE id = :id",
            [](const RowReader& row) {
                return model::Category{row.text(0), row.text(1), row.text(2),
                                       static_cast<int>(row.integer(3))};
            },
            categoryId);
    });
}

std::vector<model::PermissionOverwrite> ChannelRepository::overwrites(const std::string& channelId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::PermissionOverwrite>(
            sql,
            "SELECT role_id, allow_bits, deny_bits FROM permission_overwrites WHERE channel_id = :channel",
            [](const RowReader& row) {
                return model::PermissionOverwrite{row.text(0), row.integer(1), row.integer(2)};
            },
            channelId);
    });
}

std::map<std::string, std::vector<model::PermissionOverwrite>> ChannelRepository::overwritesOfServer(
    const std::string& serverId) {
    return database_.read([&](soci::session& sql) {
        std::map<std::string, std::vector<model::PermissionOverwrite>> byChannel;
        // The overwrites are matched to the server through their channel. A channel without
        // overwrites yields no row and so has no key in the map, which callers must take as an
        // empty list.
        soci::rowset<soci::row> rows =
            (sql.prepare
                 << "SELECT o.channel_id, o.role_id, o.allow_bits, o.deny_bits FROM permission_overwrites o "
                    "JOIN channels c ON c.id = o.channel_id WHERE c.server_id = :server",
             soci::use(serverId));
        for (const soci::row& row : rows) {
            RowReader reader(row);
            byChannel[reader.text(0)].push_back({reader.text(1), reader.integer(2), reader.integer(3)});
        }
        return byChannel;
    });
}

model::Channel ChannelRepository::createChannel(model::Channel channel) {
    return database_.write([&](soci::session& sql) {
        // MAX over no rows is NULL, which leaves this empty and gives the first channel position
        // 0. With positions 0, 1 and 4 the next is 5: gaps are not filled.
        std::optional<int> next;
        // In SQL, category_id = NULL is never true, so channels without a category need their own
        // branch. The flag opens it only when the new channel has no category; otherwise those
        // channels would count towards a category's highest position.
        int uncategorised = channel.category_id ? 0 : 1;
        sql << "SELECT MAX(position) + 1 FROM channels WHERE server_id = :server AND "
               "(category_id = :category OR (category_id IS NULL AND :nocategory = 1))",
            soci::use(channel.server_id), soci::use(channel.category_id), soci::use(uncategorised),
            soci::into(next);
        channel.position = next.value_or(0);
        insertChannel(sql, channel);
        return channel;
    });
}

model::Category ChannelRepository::createCategory(model::Category category) {
    return database_.write([&](soci::session& sql) {
        // Categories are numbered across the whole server, apart from the channels; as with
        // channels, an empty result means position 0.
        std::optional<int> next;
        sql << "SELECT MAX(position) + 1 FROM categories WHERE server_id = :server",
            soci::use(category.server_id), soci::into(next);
        category.position = next.value_or(0);
        sql << "INSERT INTO categories (id, server_id, name, position) VALUES (:id, :server, :name, "
               ":position)",
            soci::use(category.id), soci::use(category.server_id), soci::use(category.name),
            soci::use(category.position);
        return category;
    });
}

void ChannelRepository::renameCategory(const std::string& categoryId, const std::string& name) {
    database_.write([&](soci::session& sql) {
        sql << "UPDATE categories SET name = :name WHERE id = :id", soci::use(name), soci::use(categoryId);
    });
}

void ChannelRepository::deleteCategory(const model::Category& category) {
    database_.write([&](soci::session& sql) {
        // Taken before anything moves, so it counts just the channels that already had no
        // category. If those hold 0 and 1, and the category's channels hold 0 and 3, the moved
        // ones get 2 and 3.
        std::optional<int> next;
        sql << "SELECT MAX(position) + 1 FROM channels WHERE server_id = :server AND category_id IS NULL",
            soci::use(category.server_id), soci::into(next);
        // The ids are gathered in full before the updates, which change the very column this query
        // filters on. The id as second key gives channels with equal positions a fixed order.
        std::vector<std::string> moved = selectAll<std::string>(
            sql, "SELECT id FROM channels WHERE category_id = :category ORDER BY position, id",
            [](const RowReader& row) { return row.text(0); }, category.id);
        int position = next.value_or(0);
        for (const std::string& channelId : moved) {
            sql << "UPDATE channels SET category_id = NULL, position = :position WHERE id = :id",
                soci::use(position), soci::use(channelId);
            ++position;
        }
        // Comes last, when the channels found above no longer refer to the category.
        sql << "DELETE FROM categories WHERE id = :id", soci::use(category.id);
    });
}

void ChannelRepository::deleteChannel(const std::string& channelId) {
    // The foreign keys cascade from the channel to its messages, their attachments, reactions, polls,
    // bookmarks and reports, and to the channel's overwrites and mutes.
    database_.write(
        [&](soci::session& sql) { sql << "DELETE FROM channels WHERE id = :id", soci::use(channelId); });
}

void ChannelRepository::updateChannelSettings(const model::Channel& channel) {
    database_.write([&](soci::session& sql) {
        // The flags are bound as ints, and need named variables because soci::use keeps a
        // reference to its argument until the statement runs.
        int nsfw = channel.is_nsfw, announcement = channel.is_announcement, mediaOnly = channel.media_only;
        // Type, category and position are not written here, so a stale copy of them in the
        // argument does no harm; placeChannels changes the last two.
        sql << "UPDATE channels SET name = :name, topic = :topic, slowmode_seconds = :slowmode, is_nsfw = "
               ":nsfw, "
               "is_announcement = :announcement, media_only = :media, user_limit = :limit WHERE id = :id",
            soci::use(channel.name), soci::use(channel.topic), soci::use(channel.slowmode_seconds),
            soci::use(nsfw), soci::use(announcement), soci::use(mediaOnly), soci::use(channel.user_limit),
            soci::use(channel.id);
    });
}

// Positions are stored as given, with no check for duplicates or gaps, so the caller must send a
// consistent set. An id that matches no channel changes nothing and raises no error, and an empty
// list writes nothing.
void ChannelRepository::placeChannels(const std::vector<model::ChannelPlace>& places) {
    database_.write([&](soci::session& sql) {
        for (const auto& place : places) {
            sql << "UPDATE channels SET position = :position, category_id = :category WHERE id = :id",
                soci::use(place.position), soci::use(place.category_id), soci::use(place.id);
        }
    });
}

void ChannelRepository::placeCategories(const std::vector<model::CategoryPlace>& places) {
    database_.write([&](soci::session& sql) {
        for (const auto& place : places) {
            sql << "UPDATE categories SET position = :position WHERE id = :id", soci::use(place.position),
                soci::use(place.id);
        }
    });
}

}  // namespace kestrun::store
