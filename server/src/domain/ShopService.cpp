/*
 * Lists shop items and inventories through repositories opened per call, and hands out free items:
 * a claim looks the item up, refuses with a reason that fits its state, and only then writes.
 */
#include "domain/ShopService.hpp"

#include "domain/Clock.hpp"
#include "domain/Refusal.hpp"
#include "store/ShopRepository.hpp"
#include "store/UserRepository.hpp"

namespace kestrun::domain {
namespace {

const char* const kAlreadyOwned = "Diesen Gegenstand besitzt du bereits.";

}  // namespace

ShopService::ShopService(store::Database& database) : database_(database) {}

std::vector<model::ShopItem> ShopService::items(const std::string& userId) {
    store::ShopRepository shop(database_);
    return shop.items(userId);
}

void ShopService::claim(const std::string& userId, const std::string& key) {
    store::ShopRepository shop(database_);
    auto item = shop.item(userId, key);
    if (!item) throw Refusal(RefusalKind::NotFound, "Diesen Gegenstand gibt es im Shop nicht.");
    // Ownership is tested before the price, so a priced item the user already has is a conflict,
    // not forbidden.
    if (item->owned) throw Refusal(RefusalKind::Conflict, kAlreadyOwned);
    if (item->price_cents > 0)
        throw Refusal(RefusalKind::Forbidden,
                      "Kostenpflichtige Gegenstände lassen sich noch nicht kaufen. Wähle einen kostenlosen.");
    // Two claims can both pass the ownership test above; a false result here gets the same
    // refusal.
    if (!shop.addToInventory(userId, key, isoTimestamp()))
        throw Refusal(RefusalKind::Conflict, kAlreadyOwned);
}

std::vector<model::InventoryItem> ShopService::inventory(const std::string& userId) {
    store::ShopRepository shop(database_);
    store::UserRepository users(database_);
    // An unknown user becomes not found here, before the inventory is read.
    if (!users.findById(userId)) throw Refusal(RefusalKind::NotFound, refusal_text::kUserNotFound);
    return shop.inventory(userId);
}

}  // namespace kestrun::domain
