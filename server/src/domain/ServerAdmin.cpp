/*
 * Changes a server's settings, invite code and pictures, and deletes the server, for its owner
 * only. Each method starts with the owner check in the access guard, so a refused caller has
 * written nothing. The edits then store the change, read the server back, and use that row for the
 * audit log, the change sink and the answer alike. Deletion gathers member ids, channel ids and
 * picture urls first, since the rows that name them go with the server.
 */
#include "domain/ServerAdmin.hpp"

#include "domain/AccessGuard.hpp"
#include "domain/ChangeSink.hpp"
#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "domain/PermissionCache.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {

// An exact list, not a range: 100 is refused although it lies between 60 and 120.
bool validBannerHeight(std::int64_t height) {
    return height == 0 || height == 60 || height == 120 || height == 200;
}

model::ServerChanges serverChanges(const model::Server& current, const std::optional<std::string>& name,
                                   const std::optional<std::string>& description,
                                   const std::optional<std::int64_t>& bannerHeight) {
    // Starts from the stored values, so the result is always a complete set: with only a name
    // sent, a stored height of 60 is written back as 60.
    model::ServerChanges changes{current.name, current.description, current.banner_height};
    if (name) {
        changes.name = requireName(*name, "Bitte gib einen Servernamen ein.",
                                   "Der Servername darf höchstens 100 Zeichen lang sein.");
    }
    if (description) {
        // Trimmed before counting, so outer blanks do not use up the limit; a description of
        // blanks alone becomes empty and clears the stored one.
        changes.description = trim(*description);
        if (codePointCount(changes.description) > kMaxServerDescriptionLength)
            throw Refusal(RefusalKind::BadRequest, "Die Beschreibung darf höchstens 1000 Zeichen lang sein.");
    }
    if (bannerHeight) {
        if (!validBannerHeight(*bannerHeight))
            throw Refusal(RefusalKind::BadRequest,
                          "Die Banner-Größe muss 0 (aus), 60, 120 oder 200 Pixel betragen.");
        // The cast to int loses nothing, since only 0, 60, 120 and 200 get this far.
        changes.banner_height = static_cast<int>(*bannerHeight);
    }
    return changes;
}

// The guard, cache, sink and upload store are held by reference and must outlive this object.
ServerAdmin::ServerAdmin(store::Database& database, AccessGuard& access, PermissionCache& permissions,
                         ChangeSink& changes, const media::UploadStore& uploads)
    : access_(access),
      permissions_(permissions),
      changes_(changes),
      uploads_(uploads),
      servers_(database),
      memberships_(database),
      channels_(database),
      art_(database),
      people_(database),
      audit_(database) {}

model::Server ServerAdmin::update(const std::string& serverId, const std::string& userId,
                                  const std::optional<std::string>& name,
                                  const std::optional<std::string>& description,
                                  const std::optional<std::int64_t>& bannerHeight) {
    access_.requireOwner(serverId, userId);
    auto current = servers_.server(serverId);
    if (!current) throw Refusal(RefusalKind::NotFound, refusal_text::kServerNotFound);
    model::ServerChanges changes = serverChanges(*current, name, description, bannerHeight);
    servers_.updateServer(serverId, changes, isoTimestamp());
    model::Server server = *servers_.server(serverId);
    // The name is always logged, the rest only when it differs: renaming A to B gives name B and
    // previousName A. A request that changes nothing is still logged and published.
    boost::json::object details{{"name", server.name}};
    if (current->name != server.name) details["previousName"] = current->name;
    if (current->description != server.description) details["description"] = server.description;
    if (current->banner_height != server.banner_height) details["banner_height"] = server.banner_height;
    audit_.record(serverId, userId, model::AuditAction::ServerUpdated, details);
    changes_.publish(model::change::ServerUpdated{server});
    return server;
}

model::Server ServerAdmin::renewInvite(const std::string& serverId, const std::string& userId) {
    access_.requireOwner(serverId, userId);
    servers_.setInviteCode(serverId, newInviteCode(), isoTimestamp());
    model::Server server = *servers_.server(serverId);
    // The codes are not recorded: the log's readers need not learn a code that still works.
    audit_.record(serverId, userId, model::AuditAction::InviteRenewed, {});
    changes_.publish(model::change::ServerUpdated{server});
    return server;
}

void ServerAdmin::requireOwner(const std::string& serverId, const std::string& userId) {
    access_.requireOwner(serverId, userId);
}

model::Server ServerAdmin::setPicture(const std::string& serverId, const std::string& userId, Picture picture,
                                      const std::string& path) {
    access_.requireOwner(serverId, userId);
    // Serves both as the column to write and as the key in the audit details; it is one of two
    // literals, never text from the request.
    const char* column = picture == Picture::Banner ? "banner" : "icon";
    servers_.setServerPicture(serverId, column, path, isoTimestamp());
    model::Server server = *servers_.server(serverId);
    audit_.record(serverId, userId, model::AuditAction::ServerUpdated,
                  {{"name", server.name}, {column, path}});
    changes_.publish(model::change::ServerUpdated{server});
    return server;
}

void ServerAdmin::remove(const std::string& serverId, const std::string& userId) {
    access_.requireOwner(serverId, userId);
    model::change::ServerDeleted deleted{serverId, {}, {}};
    for (const auto& [memberId, standing] : memberships_.standings(serverId))
        deleted.member_ids.push_back(memberId);
    for (const model::Channel& channel : channels_.channels(serverId))
        deleted.channel_ids.push_back(channel.id);
    std::vector<std::string> pictures = art_.urlsOfServer(serverId);
    if (auto server = servers_.server(serverId)) {
        if (server->icon) pictures.push_back(*server->icon);
        if (server->banner) pictures.push_back(*server->banner);
    }
    // No audit entry: the audit log goes with the server.
    servers_.deleteServer(serverId);
    // Asked only after the deletion, when the server's own rows no longer count as a use; a url
    // still named elsewhere keeps its file.
    for (const std::string& url : pictures) {
        if (!people_.uploadInUse(url)) uploads_.remove(url);
    }
    // Comes before the announcement, so that whoever reacts to it does not meet rights cached for
    // the deleted server.
    permissions_.invalidate(serverId);
    changes_.publish(std::move(deleted));
}

}  // namespace kestrun::domain
