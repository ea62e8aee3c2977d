/*
 * Declares the converters for items on sale and items a user owns.
 */
#pragma once

#include <boost/json/object.hpp>

#include "model/Shop.hpp"

namespace kestrun::wire {

boost::json::object shopItemToJson(const model::ShopItem& item);
boost::json::object inventoryItemToJson(const model::InventoryItem& item);

}  // namespace kestrun::wire
