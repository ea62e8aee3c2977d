#pragma once

#include <functional>

#include "api/Router.hpp"

namespace kestrun::domain {
class AuthService;
class CommunityService;
class PreferenceService;
}  // namespace kestrun::domain
namespace kestrun::gateway {
class Gateway;
}
namespace kestrun::media {
class UploadStore;
}
namespace kestrun::ops {
class Metrics;
}

namespace kestrun::api {

// Each feature family adds its routes, written relative to "/api".
void addAuthRoutes(Router& router, domain::AuthService& auth);
void addUserRoutes(Router& router, domain::AuthService& auth);
void addServerRoutes(Router& router, domain::AuthService& auth, domain::CommunityService& community,
                     gateway::Gateway& gateway);
void addPreferenceRoutes(Router& router, domain::AuthService& auth, domain::PreferenceService& preferences);
void addUploadRoutes(Router& router, domain::AuthService& auth, const media::UploadStore& uploads);
void addOpsRoutes(Router& router, const ops::Metrics& metrics, std::function<bool()> databaseReachable);

}  // namespace kestrun::api
