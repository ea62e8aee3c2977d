#pragma once

#include <string>
#include <vector>

#include "model/Shop.hpp"

namespace kestrun::store {
class Database;
}

namespace kestrun::domain {

// The shop's catalogue and the users' inventories. Only free items can be obtained: nothing takes payment.
// Every signed-in user may see which items another user owns, since their profile shows them.
class ShopService {
  public:
    explicit ShopService(store::Database& database);

    std::vector<model::ShopItem> items(const std::string& userId);
    // Adds a free item to the user's inventory; refuses priced, unknown and already owned items.
    void claim(const std::string& userId, const std::string& key);
    std::vector<model::InventoryItem> inventory(const std::string& userId);

  private:
    store::Database& database_;
};

}  // namespace kestrun::domain
