/*
 * Reads the catalogue together with what one user owns, and records new ownership. Both catalogue
 * lookups share one query text and one row reader, differing only in what they append. The effect
 * columns are listed once and used by the catalogue and the inventory, so their order must match
 * readEffects.
 */
#include "store/ShopRepository.hpp"

#include "store/Database.hpp"
#include "store/Query.hpp"

namespace kestrun::store {
namespace {

const char* const kEffectColumns =
    "s.frame_effect, s.banner_effect, s.profile_theme, s.name_effect, s.list_effect, s.speaking_ring_effect";

// The subquery counts the user's rows for each item, so items not owned still appear, with 0. Its
// :user stands before any appended placeholder, which is why userId is passed ahead of key.
const std::string kItemQuery = std::string("SELECT s.item_key, s.name, s.description, s.price_cents, ") +
                               "s.accent_color, " + kEffectColumns +
                               ", (SELECT COUNT(*) FROM user_items i WHERE i.item_key = s.item_key AND "
                               "i.user_id = :user) FROM shop_items s";

// `first` is the position of frame_effect; the other five follow it. A NULL effect stays empty
// rather than becoming "".
model::CosmeticEffects readEffects(const RowReader& row, std::size_t first) {
    return {row.optionalText(first),     row.optionalText(first + 1), row.optionalText(first + 2),
            row.optionalText(first + 3), row.optionalText(first + 4), row.optionalText(first + 5)};
}

// The effects fill columns 5 to 10, which puts the ownership count at 11.
model::ShopItem readItem(const RowReader& row) {
    return {row.text(0), row.text(1),         row.optionalText(2), static_cast<int>(row.integer(3)),
            row.text(4), readEffects(row, 5), row.integer(11) > 0};
}

}  // namespace

std::vector<model::ShopItem> ShopRepository::items(const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::ShopItem>(sql, kItemQuery + " ORDER BY s.position", readItem, userId);
    });
}

std::optional<model::ShopItem> ShopRepository::item(const std::string& userId, const std::string& key) {
    return database_.read([&](soci::session& sql) {
        return selectOne<model::ShopItem>(sql, kItemQuery + " WHERE s.item_key = :key", readItem, userId,
                                          key);
    });
}

// No lookup comes first: the insert itself decides, so of two claims at the same moment only one
// gets true.
bool ShopRepository::addToInventory(const std::string& userId, const std::string& key,
                                    const std::string& now) {
    try {
        database_.write([&](soci::session& sql) {
            sql << "INSERT INTO user_items (user_id, item_key, claimed_at) VALUES (:user, :key, :now)",
                soci::use(userId), soci::use(key), soci::use(now);
        });
        return true;
    } catch (const soci::soci_error& error) {
        if (!isUniqueViolation(error)) throw;
        return false;
    }
}

// The inner join leaves out owned items that have no row in shop_items.
std::vector<model::InventoryItem> ShopRepository::inventory(const std::string& userId) {
    return database_.read([&](soci::session& sql) {
        return selectAll<model::InventoryItem>(
            sql,
            std::string("SELECT s.item_key, ") + kEffectColumns +
                " FROM user_items i JOIN shop_items s ON s.item_key = i.item_key WHERE i.user_id = :user "
                "ORDER BY s.position",
            [](const RowReader& row) {
                return model::InventoryItem{row.text(0), readEffects(row, 1)};
            },
            userId);
    });
}

}  // namespace kestrun::store
