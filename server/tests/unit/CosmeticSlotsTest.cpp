/*
 * Checks two lookups keyed by a slot's name: one picks the matching effect out of an item's
 * bundle, the other names the field for the resolved class. Both answer with an empty optional for
 * a name they do not know.
 */
#include <gtest/gtest.h>

#include "domain/CosmeticSlots.hpp"

using namespace kestrun;

TEST(CosmeticSlots, EachSlotWearsTheEffectOfItsKind) {
    // Six different values, given in the order the members are declared, so a slot wired to the
    // wrong member shows up as a mismatch.
    model::CosmeticEffects bundle{"frame-a", "banner-a", "theme-a", "name-a", "list-a", "ring-a"};
    struct Case {
        const char* slot;
        std::optional<std::string> effect;
        std::optional<std::string> resolvedClass;
    };
    // The last two rows are near misses. "active_frame_class" is an answer of resolvedClassField,
    // not itself a slot.
    const Case cases[] = {
        {"active_frame", "frame-a", "active_frame_class"},
        {"active_banner_effect", "banner-a", std::nullopt},
        {"active_profile_theme", "theme-a", std::nullopt},
        {"active_name_effect", "name-a", "active_name_class"},
        {"active_list_effect", "list-a", "active_list_class"},
        {"active_speaking_ring", "ring-a", "active_speaking_ring_class"},
        {"frame_effect", std::nullopt, std::nullopt},
        {"active_frame_class", std::nullopt, std::nullopt},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(domain::effectForSlot(bundle, testCase.slot), testCase.effect) << testCase.slot;
        EXPECT_EQ(domain::resolvedClassField(testCase.slot), testCase.resolvedClass) << testCase.slot;
    }
    // Changing the number of slots fails here, as a reminder to bring the table into line.
    EXPECT_EQ(domain::kActiveItemSlots.size(), 6U);
}

TEST(CosmeticSlots, AnItemWithoutAnEffectOfTheKindFitsNoSlotOfIt) {
    model::CosmeticEffects bannerOnly;
    bannerOnly.banner_effect = "banner-shimmer";
    bannerOnly.name_effect = "";  // an empty class counts as none
    EXPECT_EQ(domain::effectForSlot(bannerOnly, "active_banner_effect"), "banner-shimmer");
    for (const char* slot : {"active_frame", "active_profile_theme", "active_name_effect",
                             "active_list_effect", "active_speaking_ring"})
        EXPECT_EQ(domain::effectForSlot(bannerOnly, slot), std::nullopt) << slot;
}
