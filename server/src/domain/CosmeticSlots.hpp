#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/Shop.hpp"

namespace kestrun::domain {

// The cosmetic slots, named by the user field that holds the key of the item worn there ("active_frame", …).
extern const std::vector<std::string> kActiveItemSlots;

// The item's effect class for the slot; none when it provides no effect of that kind or `slot` is no slot.
std::optional<std::string> effectForSlot(const model::CosmeticEffects& effects, const std::string& slot);

// The user field that carries the resolved class of the slot ("active_frame_class") for the slots others
// see it in; none for the other slots.
std::optional<std::string> resolvedClassField(const std::string& slot);

}  // namespace kestrun::domain
