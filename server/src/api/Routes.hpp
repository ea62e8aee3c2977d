#pragma once

#include <functional>
#include <string>
#include <vector>

#include "api/Router.hpp"

namespace kestrun::domain {
class AuditLog;
class AuthService;
class AutoMod;
class ChannelSettings;
class CommunityService;
class EventService;
class CustomArt;
class ForumService;
class MemberModeration;
class MessageActions;
class MessageSearch;
class PreferenceService;
class ProfileService;
class ReactionRoles;
class Relations;
class UsageLimits;
class RoleService;
class ServerAdmin;
class ShopService;
class VoiceTokens;
class Webhooks;
}  // namespace kestrun::domain
namespace kestrun::media {
class UploadStore;
}
namespace kestrun::ops {
class Metrics;
}
namespace kestrun::preview {
class LinkPreviewService;
}

namespace kestrun::api {

// Each feature family adds its routes, written relative to "/api".
void addAuthRoutes(Router& router, domain::AuthService& auth);
// The own record and settings, profiles of others, and the own pictures.
void addUserRoutes(Router& router, domain::AuthService& auth, domain::ProfileService& profiles,
                   const media::UploadStore& uploads, domain::UsageLimits& usage);
// Friends, blocks and private notes.
void addPeopleRoutes(Router& router, domain::AuthService& auth, domain::Relations& relations);
void addServerRoutes(Router& router, domain::AuthService& auth, domain::CommunityService& community);
void addPreferenceRoutes(Router& router, domain::AuthService& auth, domain::PreferenceService& preferences);
void addUploadRoutes(Router& router, domain::AuthService& auth, const media::UploadStore& uploads,
                     domain::UsageLimits& usage);
void addLinkPreviewRoutes(Router& router, domain::AuthService& auth, preview::LinkPreviewService& previews,
                          domain::UsageLimits& usage);
// Forum channels: posts, tags, view preferences and the replies of each post.
void addForumRoutes(Router& router, domain::AuthService& auth, domain::ForumService& forums);
// A server's planned events and the interest of its members.
void addEventRoutes(Router& router, domain::AuthService& auth, domain::EventService& events);
void addMessageActionRoutes(Router& router, domain::AuthService& auth, domain::MessageActions& actions);
void addSearchRoutes(Router& router, domain::AuthService& auth, domain::MessageSearch& search);
void addModerationRoutes(Router& router, domain::AuthService& auth, domain::MemberModeration& moderation,
                         domain::ChannelSettings& channelSettings);
void addRoleRoutes(Router& router, domain::AuthService& auth, domain::RoleService& roles);
// A server's settings, pictures and end; timeouts and the ban list.
void addServerAdminRoutes(Router& router, domain::AuthService& auth, domain::ServerAdmin& admin,
                          domain::MemberModeration& moderation, const media::UploadStore& uploads,
                          domain::UsageLimits& usage);
// The shop's catalogue, claiming free items, and the users' inventories.
void addShopRoutes(Router& router, domain::AuthService& auth, domain::ShopService& shop);
// A server's emojis and stickers, and the stickers of all of a user's servers.
void addCustomArtRoutes(Router& router, domain::AuthService& auth, domain::CustomArt& art,
                        const media::UploadStore& uploads);
// Webhooks (and the address outside programs post to), reaction roles, AutoMod and the audit log.
void addAutomationRoutes(Router& router, domain::AuthService& auth, domain::Webhooks& webhooks,
                         domain::ReactionRoles& reactionRoles, domain::AutoMod& autoMod,
                         domain::AuditLog& auditLog);
void addVoiceRoutes(Router& router, domain::AuthService& auth, domain::VoiceTokens& voiceTokens);
// The OpenAPI description of every route added before it, with the frame types the gateway accepts;
// added last.
void addOpenApiRoutes(Router& router, const std::vector<std::string>& gatewayFrameTypes);
// Health for load balancers; Prometheus metrics only for whoever holds `metricsToken` (none when empty).
void addOpsRoutes(Router& router, const ops::Metrics& metrics, std::function<bool()> databaseReachable,
                  std::string metricsToken);

}  // namespace kestrun::api
