#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/Shop.hpp"

namespace kestrun::store {

class Database;

// The shop's catalogue and which user owns which item.
class ShopRepository {
  public:
    explicit ShopRepository(Database& database) : database_(database) {}

    // The whole catalogue in its order, `owned` for `userId`.
    std::vector<model::ShopItem> items(const std::string& userId);
    // One item of the catalogue, `owned` for `userId`.
    std::optional<model::ShopItem> item(const std::string& userId, const std::string& key);
    // Adds the item to the user's inventory; false when the user owns it already.
    bool addToInventory(const std::string& userId, const std::string& key, const std::string& now);
    // The user's items in the catalogue's order.
    std::vector<model::InventoryItem> inventory(const std::string& userId);

  private:
    Database& database_;
};

}  // namespace kestrun::store
