/*
 * Writes shop items and owned items as JSON. Both start with their own fields and then pass the
 * object to addEffects, so the effects have the same keys and the same null rule in either answer.
 */
#include "wire/ShopJson.hpp"

#include "wire/JsonText.hpp"

namespace kestrun::wire {
namespace {

// Writes into the caller's object and sets all six keys, null for an effect the item lacks. A new
// effect needs a line here to reach both converters.
void addEffects(boost::json::object& json, const model::CosmeticEffects& effects) {
    json["frame_effect"] = textOrNull(effects.frame_effect);
    json["banner_effect"] = textOrNull(effects.banner_effect);
    json["profile_theme"] = textOrNull(effects.profile_theme);
    json["name_effect"] = textOrNull(effects.name_effect);
    json["list_effect"] = textOrNull(effects.list_effect);
    json["speaking_ring_effect"] = textOrNull(effects.speaking_ring_effect);
}

}  // namespace

boost::json::object shopItemToJson(const model::ShopItem& item) {
    boost::json::object json{{"key", item.key},
                             {"name", item.name},
                             {"description", textOrNull(item.description)},
                             {"price_cents", item.price_cents},
                             {"owned", item.owned},
                             {"accent_color", item.accent_color}};
    addEffects(json, item.effects);
    return json;
}

// Carries only the key and the effects; name and price are found in shopItemToJson.
boost::json::object inventoryItemToJson(const model::InventoryItem& item) {
    boost::json::object json{{"item_key", item.item_key}};
    addEffects(json, item.effects);
    return json;
}

}  // namespace kestrun::wire
