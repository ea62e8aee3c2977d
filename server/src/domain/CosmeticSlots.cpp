/*
 * Answers questions about cosmetic slots from a single table, kSlots. The list of slot names and
 * both lookups derive from it, so a new slot needs one new row here.
 */
#include "domain/CosmeticSlots.hpp"

namespace kestrun::domain {
namespace {

struct Slot {
    const char* field;
    // A pointer to member: it picks which effect of an item belongs to the slot and is applied to
    // a concrete object in effectForSlot.
    std::optional<std::string> model::CosmeticEffects::*effect;
    const char* resolvedClass;  // null when the slot's class is resolved by the clients themselves
};

const Slot kSlots[] = {
    {"active_frame", &model::CosmeticEffects::frame_effect, "active_frame_class"},
    {"active_banner_effect", &model::CosmeticEffects::banner_effect, nullptr},
    {"active_profile_theme", &model::CosmeticEffects::profile_theme, nullptr},
    {"active_name_effect", &model::CosmeticEffects::name_effect, "active_name_class"},
    {"active_list_effect", &model::CosmeticEffects::list_effect, "active_list_class"},
    {"active_speaking_ring", &model::CosmeticEffects::speaking_ring_effect, "active_speaking_ring_class"},
};

const Slot* slotNamed(const std::string& field) {
    for (const Slot& slot : kSlots) {
        if (field == slot.field) return &slot;
    }
    return nullptr;
}

}  // namespace

// Filled at program start from kSlots, in table order; kSlots must stay defined above it.
const std::vector<std::string> kActiveItemSlots = [] {
    std::vector<std::string> fields;
    for (const Slot& slot : kSlots) fields.emplace_back(slot.field);
    return fields;
}();

std::optional<std::string> effectForSlot(const model::CosmeticEffects& effects, const std::string& slot) {
    const Slot* found = slotNamed(slot);
    if (!found) return std::nullopt;
    const std::optional<std::string>& effect = effects.*(found->effect);
    // An effect stored as an empty string counts as none.
    if (!effect || effect->empty()) return std::nullopt;
    return effect;
}

std::optional<std::string> resolvedClassField(const std::string& slot) {
    const Slot* found = slotNamed(slot);
    // Unknown slots and slots without a resolved class look the same to the caller: "active_frame"
    // gives "active_frame_class", "active_banner_effect" gives nothing.
    if (!found || !found->resolvedClass) return std::nullopt;
    return std::string(found->resolvedClass);
}

}  // namespace kestrun::domain
