/*
 * Lists the shop's items, gives free ones to users and shows inventories, with the storage left to
 * two repositories on the same database. A claim passes its checks in order, unknown, owned,
 * priced, and the first that fails decides the refusal, so the owner of a priced item hears that
 * it is owned.
 */
#include "domain/ShopService.hpp"

#include "domain/Clock.hpp"
#include "domain/Refusal.hpp"

namespace kestrun::domain {
namespace {

const char* const kAlreadyOwned = "Diesen Gegenstand besitzt du bereits.";

}  // namespace

ShopService::ShopService(store::Database& database) : shop_(database), users_(database) {}

std::vector<model::ShopItem> ShopService::items(const std::string& userId) { return shop_.items(userId); }

void ShopService::claim(const std::string& userId, const std::string& key) {
    auto item = shop_.item(userId, key);
    if (!item) throw Refusal(RefusalKind::NotFound, "Diesen Gegenstand gibt es im Shop nicht.");
    if (item->owned) throw Refusal(RefusalKind::Conflict, kAlreadyOwned);
    if (item->price_cents > 0)
        throw Refusal(RefusalKind::Forbidden,
                      "Kostenpflichtige Gegenstände lassen sich noch nicht kaufen. Wähle einen kostenlosen.");
    // The answer is checked although ownership was asked above: two claims at the same moment can
    // both get past that check.
    if (!shop_.addToInventory(userId, key, isoTimestamp()))
        throw Refusal(RefusalKind::Conflict, kAlreadyOwned);
}

std::vector<model::InventoryItem> ShopService::inventory(const std::string& userId) {
    if (!users_.findById(userId)) throw Refusal(RefusalKind::NotFound, refusal_text::kUserNotFound);
    return shop_.inventory(userId);
}

}  // namespace kestrun::domain
