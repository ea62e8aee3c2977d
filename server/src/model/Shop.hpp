#pragma once

#include <optional>
#include <string>

namespace kestrun::model {

// The style class of each effect an item provides; none for the kinds it does not provide.
struct CosmeticEffects {
    std::optional<std::string> frame_effect;
    std::optional<std::string> banner_effect;
    std::optional<std::string> profile_theme;
    std::optional<std::string> name_effect;
    std::optional<std::string> list_effect;
    std::optional<std::string> speaking_ring_effect;
};

// An item of the shop's catalogue, with whether the user who asks owns it.
struct ShopItem {
    std::string key;
    std::string name;
    std::optional<std::string> description;
    int price_cents = 0;
    std::string accent_color;
    CosmeticEffects effects;
    bool owned = false;
};

// An item a user owns.
struct InventoryItem {
    std::string item_key;
    CosmeticEffects effects;
};

}  // namespace kestrun::model
