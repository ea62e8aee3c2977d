#pragma once

#include <boost/json/object.hpp>

#include "model/ServerAutomation.hpp"

namespace kestrun::wire {

// A webhook as listed: its token is known only when it is made, so the list has none.
boost::json::object webhookToJson(const model::Webhook& webhook);
// A new webhook with its token and its full address, answered once.
boost::json::object issuedWebhookToJson(const model::IssuedWebhook& issued);
boost::json::object reactionRoleToJson(const model::ReactionRole& binding);
boost::json::object autoModSettingsToJson(const model::AutoModSettings& settings);
boost::json::object auditLogLineToJson(const model::AuditLogLine& line);

}  // namespace kestrun::wire
