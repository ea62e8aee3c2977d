#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kestrun::model {

// Every kind of entry the audit log records. Nothing else can be written: the audit trail takes only these.
enum class AuditAction {
    MemberKicked,
    MemberBanned,
    MemberUnbanned,
    MemberTimedOut,
    MemberRoleAdded,
    MemberRoleRemoved,
    ChannelCreated,
    ChannelUpdated,
    ChannelDeleted,
    ChannelPermissionsUpdated,
    CategoryCreated,
    CategoryUpdated,
    CategoryDeleted,
    RoleCreated,
    RoleUpdated,
    RoleDeleted,
    RolesReordered,
    ServerUpdated,
    InviteRenewed,
    MessageDeleted,
    WebhookCreated,
    WebhookRenewed,
    WebhookDeleted,
    ReactionRoleCreated,
    ReactionRoleDeleted,
    EmojiCreated,
    EmojiDeleted,
    StickerCreated,
    StickerDeleted,
    AutoModUpdated,
};

// The key each action is stored and answered with, in the order of the enumerators. The client labels
// every key of this list (client/admin/auditActions.test.ts reads it from here).
inline constexpr std::array kAuditActionKeys = {
    std::string_view("member_kicked"),         std::string_view("member_banned"),
    std::string_view("member_unbanned"),       std::string_view("member_timed_out"),
    std::string_view("member_role_added"),     std::string_view("member_role_removed"),
    std::string_view("channel_created"),       std::string_view("channel_updated"),
    std::string_view("channel_deleted"),       std::string_view("channel_permissions_updated"),
    std::string_view("category_created"),      std::string_view("category_updated"),
    std::string_view("category_deleted"),      std::string_view("role_created"),
    std::string_view("role_updated"),          std::string_view("role_deleted"),
    std::string_view("roles_reordered"),       std::string_view("server_updated"),
    std::string_view("invite_renewed"),        std::string_view("message_deleted"),
    std::string_view("webhook_created"),       std::string_view("webhook_renewed"),
    std::string_view("webhook_deleted"),       std::string_view("reaction_role_created"),
    std::string_view("reaction_role_deleted"), std::string_view("emoji_created"),
    std::string_view("emoji_deleted"),         std::string_view("sticker_created"),
    std::string_view("sticker_deleted"),       std::string_view("automod_updated"),
};

static_assert(kAuditActionKeys.size() == static_cast<std::size_t>(AuditAction::AutoModUpdated) + 1,
              "every audit action needs its key");

constexpr std::string_view auditActionKey(AuditAction action) {
    return kAuditActionKeys[static_cast<std::size_t>(action)];
}

}  // namespace kestrun::model
