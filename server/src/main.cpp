/*
 * Builds the server process from its configuration and runs it. main() loads the settings, then
 * prints a message, runs an admin command or calls serve(). serve() prepares the data folder and
 * the database, creates services, routes and the HTTP server as local objects, and stays in
 * server.run() until the server stops. Many of these objects and callbacks refer to earlier ones,
 * so the order of declaration matters: what is declared later is destroyed first. With a Redis URL
 * the node also exchanges notices with other nodes; without one its hub and limits are local.
 */
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <stop_token>
#include <thread>

#include "admin/AdminCommands.hpp"
#include "api/Application.hpp"
#include "api/ClientAddress.hpp"
#include "api/Routes.hpp"
#include "cluster/RedisBus.hpp"
#include "cluster/RedisSharedLimit.hpp"
#include "config/Config.hpp"
#include "domain/AccessGuard.hpp"
#include "domain/AuditLog.hpp"
#include "domain/AuthService.hpp"
#include "domain/AutoMod.hpp"
#include "domain/ChannelSettings.hpp"
#include "domain/ChatService.hpp"
#include "domain/CommunityService.hpp"
#include "domain/Crypto.hpp"
#include "domain/CustomArt.hpp"
#include "domain/EventService.hpp"
#include "domain/ForumService.hpp"
#include "domain/LocalSharedLimit.hpp"
#include "domain/LookAlikeNames.hpp"
#include "domain/MemberModeration.hpp"
#include "domain/MessageActions.hpp"
#include "domain/MessageSearch.hpp"
#include "domain/PermissionCache.hpp"
#include "domain/PreferenceService.hpp"
#include "domain/ProfileService.hpp"
#include "domain/ReactionRoles.hpp"
#include "domain/Relations.hpp"
#include "domain/RoleService.hpp"
#include "domain/ServerAdmin.hpp"
#include "domain/ShopService.hpp"
#include "domain/UsageLimits.hpp"
#include "domain/VoiceTokens.hpp"
#include "domain/Webhooks.hpp"
#include "gateway/ChangeFrames.hpp"
#include "gateway/ClusterHub.hpp"
#include "gateway/Gateway.hpp"
#include "gateway/Hub.hpp"
#include "gateway/VoicePresence.hpp"
#include "mail/MailQueue.hpp"
#include "mail/OutboxMailer.hpp"
#include "mail/SmtpMailer.hpp"
#include "media/UploadStore.hpp"
#include "ops/DescriptorLimit.hpp"
#include "ops/FreedMemory.hpp"
#include "ops/Metrics.hpp"
#include "ops/PeriodicTask.hpp"
#include "ops/PrivateFolder.hpp"
#include "preview/LinkPreviewService.hpp"
#include "store/Database.hpp"
#include "store/MessageSearchRepository.hpp"
#include "store/Migrations.hpp"
#include "store/SweepLeadership.hpp"
#include "store/UploadReferences.hpp"
#include "transport/HttpServer.hpp"

namespace {

using namespace kestrun;

// The SMTP setting alone decides: empty means files in the outbox folder, anything else the SMTP
// server. serve() puts the result behind a MailQueue, so delivery happens on the queue's thread
// and not in a request.
std::unique_ptr<domain::MailSender> makeMailDelivery(const config::Config& config) {
    if (config.smtp.empty()) {
        spdlog::info("no SMTP server configured: mails are written to {}", config.outboxDir().string());
        return std::make_unique<mail::OutboxMailer>(config.outboxDir(), config.mail_from);
    }
    return std::make_unique<mail::SmtpMailer>(config.smtp, config.mail_from);
}

// The ranges feed the address policy that the page fetcher and the preview service share. With
// nothing configured the list is empty and the warning stays out of the log.
std::vector<preview::AddressRange> previewAdmittedRanges(const config::Config& config) {
    std::vector<preview::AddressRange> ranges;
    for (const auto& text : config.link_preview_allow) ranges.push_back(*preview::parseAddressRange(text));
    if (!ranges.empty())
        spdlog::warn("link previews may load pages from private addresses in the admitted ranges");
    return ranges;
}

// The result goes to api::ClientAddress, which the transport asks for a client's address and for
// whether a peer is a trusted proxy. An empty setting gives an empty list.
std::vector<preview::AddressRange> trustedProxies(const config::Config& config) {
    std::vector<preview::AddressRange> ranges;
    for (const auto& text : config.trusted_proxies) ranges.push_back(*preview::parseAddressRange(text));
    return ranges;
}

// Pairs a count with its window: usageRate(30, 10000) stands for 30 uses in 10,000 ms. The count
// becomes a signed int, so a setting has to stay within int's range.
domain::UsageRate usageRate(unsigned most, unsigned windowMs) {
    return {static_cast<int>(most), std::chrono::milliseconds(windowMs)};
}

// serve() builds a single UsageLimits from this and hands it to chat, forums, relations and
// several route groups, so a rate changed here applies wherever that object is asked.
domain::UsageLimitSettings usageLimits(const config::Config& config) {
    domain::UsageLimitSettings limits;
    limits.messages = usageRate(config.message_rate, config.message_rate_window_ms);
    limits.uploads = usageRate(config.upload_rate, config.upload_rate_window_ms);
    limits.link_previews = usageRate(config.link_preview_rate, config.link_preview_rate_window_ms);
    limits.friend_requests = usageRate(config.friend_request_rate, config.friend_request_rate_window_ms);
    return limits;
}

gateway::GatewayLimits gatewayLimits(const config::Config& config) {
    gateway::GatewayLimits limits;
    limits.frames = static_cast<int>(config.gateway_frame_rate);
    limits.frame_window = std::chrono::milliseconds(config.gateway_frame_rate_window_ms);
    limits.connections_per_user = config.gateway_connections_per_user;
    // Half of what one connection may hold unsent: a queue of 4,194,304 bytes gives 2,097,152. The
    // same setting also becomes the transport's limit per connection, so changing it moves both.
    limits.missed_bytes = config.socket_queue_bytes / 2;
    return limits;
}

// What a node shares with the other nodes of its cluster, or keeps to itself when it runs alone.
struct NodeSharing {
    // Null on a node that runs alone. It stands first because members are destroyed in reverse
    // order: a ClusterHub is given a reference to the bus and has to go before it.
    std::unique_ptr<cluster::RedisBus> bus;
    std::unique_ptr<gateway::Hub> hub;
    std::unique_ptr<domain::SharedLimit> limits;
};

// A sweep that finds the database away waits for its next turn: the database logs the loss once.
void sweep(const char* what, const std::function<void()>& work) {
    // The outage is caught separately and without a log line, as sweeps repeat every few seconds
    // and would each add one. Other standard exceptions are logged and end here, so one failed
    // turn does not reach the periodic task.
    try {
        work();
    } catch (const store::DatabaseUnavailable&) {
    } catch (const std::exception& error) {
        spdlog::error("{} failed: {}", what, error.what());
    }
}

// Both ways fill `hub` and `limits`, but only the one with Redis sets `bus`. serve() relies on
// this pairing: where there is a bus, the hub is a ClusterHub.
NodeSharing shareAsConfigured(const config::Config& config) {
    NodeSharing sharing;
    if (config.redis.empty()) {
        sharing.hub = std::make_unique<gateway::Hub>();
        sharing.limits = std::make_unique<domain::LocalSharedLimit>();
        return sharing;
    }
    // The node id goes to the bus, the hub and the shared limit alike, so all three act under one
    // name. A node called "a" becomes "a-" and the first eight characters of a new UUID; without a
    // name it starts with "node-".
    cluster::BusSettings settings;
    settings.address = cluster::parseRedisUrl(config.redis);
    // Each start is a node of its own to the others, so a node that restarts under its name never takes
    // over the sessions its former run left behind: those end as any lost node's do.
    settings.node_id =
        (config.node_id.empty() ? "node" : config.node_id) + "-" + domain::newUuid().substr(0, 8);
    settings.node_expiry = std::chrono::milliseconds(config.node_expiry_ms);
    sharing.bus = std::make_unique<cluster::RedisBus>(settings);
    sharing.hub = std::make_unique<gateway::ClusterHub>(settings.node_id, *sharing.bus);
    sharing.limits = std::make_unique<cluster::RedisSharedLimit>(settings.address, settings.node_id);
    return sharing;
}

// Plain numbers from the configuration become typed durations here, which fixes their unit as
// milliseconds before AuthService gets them through `authSettings.sign_in`.
domain::SignInLimitSettings signInLimitsOf(const config::Config& config) {
    domain::SignInLimitSettings limits;
    limits.failures_per_account = static_cast<int>(config.sign_in_failures_per_account);
    limits.failures_per_address = static_cast<int>(config.sign_in_failures_per_address);
    limits.failure_window = std::chrono::milliseconds(config.sign_in_failure_window_ms);
    limits.first_delay = std::chrono::milliseconds(config.sign_in_first_delay_ms);
    limits.longest_delay = std::chrono::milliseconds(config.sign_in_longest_delay_ms);
    limits.reset_mails_per_account = static_cast<int>(config.reset_mails_per_account);
    limits.reset_requests_per_address = static_cast<int>(config.reset_requests_per_address);
    return limits;
}

// The data folder is the owner's alone, also one made by an older version or by hand with looser modes.
// An upload folder elsewhere is the operator's: several nodes may share it under rights the operator
// chose, so it is only named when others may look into it; what the server writes there is private.
void keepDataPrivate(const config::Config& config) {
    // On a first start the folder does not exist yet, and makePrivate() needs one to work on. An
    // existing folder is left as it is by this call.
    std::filesystem::create_directories(config.data_dir);
    // The result counts what had to be changed, so a start that finds nothing to tighten logs
    // nothing.
    if (std::size_t tightened = ops::makePrivate(config.data_dir))
        spdlog::info("made {} file(s) and folder(s) in {} readable by their owner only", tightened,
                     config.data_dir.string());
    // Looks only at an upload folder that was configured explicitly; an empty setting skips the
    // check.
    if (!config.upload_dir.empty() && ops::readableByOthers(config.upload_dir))
        spdlog::warn(
            "the upload folder {} is open to other accounts; its files are readable by their "
            "owner only",
            config.upload_dir.string());
}

// Messages stored before the search knew other spellings get theirs while the server already serves; they
// are found by their words as written meanwhile. Several nodes doing it at once only repeat work.
std::jthread foldOlderMessagesMeanwhile(store::Database& database) {
    // A jthread asks for a stop and joins when it is destroyed. serve() declares it after the
    // database, so the thread has ended before the database it refers to goes away.
    return std::jthread([&database](std::stop_token stop) {
        constexpr std::size_t kBatch = 1000;
        store::MessageSearchRepository messages(database);
        auto began = std::chrono::steady_clock::now();
        std::size_t folded = 0;
        try {
            // The stop is looked at between batches, so a shutdown waits for one batch at most. An
            // answer of 0 means nothing is left: 2,500 messages in full batches give 1000, 1000,
            // 500 and then 0.
            while (!stop.stop_requested()) {
                std::size_t stored = messages.foldOlderMessages(kBatch);
                if (stored == 0) break;
                folded += stored;
            }
        } catch (const std::exception& error) {
            // An exception that left the thread function would end the whole process. The server
            // goes on serving instead, and the summary below is skipped, even when some batches
            // were stored.
            spdlog::warn(
                "computing the other spellings of older messages stopped ({}); the next start goes on",
                error.what());
            return;
        }
        // Also reached after a requested stop, in which case the number covers only the batches
        // done so far. A start with no older messages to do stays silent.
        if (folded > 0) {
            std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
            spdlog::info("other spellings of {} messages from before computed in {:.1f} s", folded,
                         took.count());
        }
    });
}

int serve(const config::Config& config) {
    // Comes first so that the configured level already applies to the messages of the start
    // itself.
    spdlog::set_level(spdlog::level::from_str(config.log_level));
    // Done before the server accepts connections. The soft limit reached here is used again below
    // to work out the descriptor reserve.
    ops::DescriptorLimit descriptors = ops::raiseDescriptorLimit();
    if (descriptors.raised())
        spdlog::info("descriptor limit raised from {} to {} (the hard limit)", descriptors.before,
                     descriptors.soft);
    else
        spdlog::info("descriptor limit {} (hard limit {})", descriptors.soft, descriptors.hard);
    // Runs before the database, the mail delivery and the upload store are set up, so the folder
    // exists and is private by the time they are.
    keepDataPrivate(config);

    store::Database database(config.effectiveDatabase(), config.database_pool);
    // The schema has to be current before the services and the two steps below query it. Filling
    // the look-alike forms finishes before the server listens, while folding older messages goes
    // on in the background.
    int applied = store::migrate(database);
    spdlog::info("database ready ({} migrations applied, {} connections)", applied, config.database_pool);
    if (std::size_t filled = domain::LookAlikeNames(database).fillMissing())
        spdlog::info("look-alike forms of {} names from before computed", filled);
    std::jthread folding = foldOlderMessagesMeanwhile(database);

    // Declared before AuthService, which sends through it, and so destroyed after it. Mails still
    // pending are delivered by its destructor, so the process may go on for a while after
    // "stopped" is logged.
    mail::MailQueue mailQueue(makeMailDelivery(config));
    domain::AuthSettings authSettings;
    authSettings.public_url = config.effectivePublicUrl();
    authSettings.session_days = config.session_days;
    authSettings.auth_rate_per_address = config.auth_rate_per_address;
    authSettings.auth_rate_per_account = config.auth_rate_per_account;
    authSettings.sign_in = signInLimitsOf(config);
    // Declared ahead of the services because several of them are given `*sharing.limits` or the
    // hub by reference; it has to outlive them.
    NodeSharing sharing = shareAsConfigured(config);
    domain::AuthService auth(database, mailQueue, authSettings, *sharing.limits);
    media::UploadStore uploads(config.uploadsDir(), config.spoolDir(), config.max_upload_bytes);
    if (std::size_t leftovers = uploads.removeTemporaryFilesOlderThan(config.abandonedUploadAge())) {
        spdlog::info("removed {} unfinished upload file(s) of an earlier run", leftovers);
    }
    domain::PermissionCache permissions(database);
    domain::AccessGuard access(database, permissions);
    gateway::Hub& hub = *sharing.hub;
    gateway::VoicePresence voice(hub);
    // Null on a node that runs alone, where the hub is a plain Hub. The block below is then
    // skipped and no notices are sent or handled.
    auto* clusterHub = dynamic_cast<gateway::ClusterHub*>(&hub);
    if (clusterHub != nullptr) {
        clusterHub->mirrorSeats(voice);
        // Rights change on one node; every node's snapshot of that server's rights goes with it.
        permissions.onInvalidate(
            [clusterHub](const std::string& serverId) { clusterHub->announce("permissions", serverId); });
        clusterHub->onNotice("permissions",
                             [&permissions](const std::string& serverId) { permissions.forget(serverId); });
        // Sessions ended on one node (a sign-out, a password reset) are trusted nowhere any more. The notice
        // is the user's id, followed by a space and the token hash when one session ended.
        auth.onRevoke([clusterHub](const domain::EndedSessions& ended) {
            clusterHub->announce(
                "sessions", ended.tokenHash.empty() ? ended.userId : ended.userId + " " + ended.tokenHash);
        });
        clusterHub->onNotice("sessions", [&auth](const std::string& text) {
            // Undoes the form built above: "u7 ab12" gives user "u7" and hash "ab12", while "u7"
            // alone gives an empty hash. The split is at the first space, so a user id must not
            // contain one.
            auto space = text.find(' ');
            if (space == std::string::npos) {
                auth.forgetSessions({text, ""});
            } else {
                auth.forgetSessions({text.substr(0, space), text.substr(space + 1)});
            }
        });
    }
    // Stands between the domain services and the hub: the services below are given this object and
    // not the hub itself.
    gateway::ChangeFrames changes(hub, voice, access);
    domain::UsageLimits usage(*sharing.limits, usageLimits(config));
    domain::CommunityService community(database, access, permissions, changes);
    domain::AutoMod autoMod(database, access, *sharing.limits);
    domain::ChatService chat(database, access, changes, uploads, autoMod, *sharing.limits, usage);
    domain::ForumService forums(database, access, changes, uploads, autoMod, usage);
    domain::PreferenceService preferences(database, access);
    domain::ProfileService profiles(database, changes, uploads);
    domain::Relations relations(database, changes, usage);
    domain::RoleService roles(database, access, permissions, changes);
    // The order follows the constructor arguments: ReactionRoles needs `chat` and `roles`, and
    // MessageActions needs `reactionRoles`.
    domain::ReactionRoles reactionRoles(database, access, changes, chat, roles);
    domain::MessageActions messageActions(database, access, changes, reactionRoles);
    domain::Webhooks webhooks(database, access, chat, *sharing.limits, config.effectivePublicUrl());
    domain::AuditLog auditLog(database, access);
    domain::MessageSearch messageSearch(database, access);
    domain::MemberModeration moderation(database, access, permissions, changes);
    domain::ServerAdmin serverAdmin(database, access, permissions, changes, uploads);
    domain::CustomArt customArt(database, access, uploads);
    domain::ChannelSettings channelSettings(database, access, changes);
    domain::ShopService shop(database);
    domain::EventService events(database, access, changes);
    ops::Metrics metrics;
    database.onAvailabilityChange(
        [&metrics](bool available) { available ? metrics.databaseRecovered() : metrics.databaseLost(); });
    gateway::Gateway gateway(auth, community, chat, forums, profiles, hub, voice, config.allowedOrigins(),
                             metrics, gatewayLimits(config));
    // Set outside the cluster block, so a node that runs alone also tells its gateway about ended
    // sessions. It has to wait until here because the callback refers to the gateway.
    auth.onSessionsEnded([&gateway](const domain::EndedSessions& ended) { gateway.endSessions(ended); });
    domain::VoiceTokens voiceTokens(access, voice,
                                    {config.voice_url, config.voice_api_key, config.voice_api_secret});
    // Only a notice: VoiceTokens and the voice routes are set up with or without a key.
    if (config.voice_api_key.empty())
        spdlog::info("no voice server key configured: voice channels cannot be entered");

    preview::AddressPolicy previewPolicy(previewAdmittedRanges(config));
    // Only the total time comes from the configuration; the other limits keep the defaults of
    // FetchLimits. Fetcher and service share one policy, so both judge an address by the same
    // admitted ranges.
    preview::FetchLimits fetchLimits;
    fetchLimits.total = std::chrono::milliseconds(config.link_preview_timeout_ms);
    preview::CurlPageFetcher pageFetcher(previewPolicy, fetchLimits);
    preview::LinkPreviewService linkPreviews(previewPolicy, pageFetcher);

    api::Router router;
    // Sends a real query, so it answers true only when the database returned the expected 1. A
    // failure becomes false and not an exception, which lets the ops routes report an unreachable
    // database as a plain answer.
    auto databaseReachable = [&database] {
        try {
            return database.read([](soci::session& sql) {
                int one = 0;
                sql << "SELECT 1", soci::into(one);
                return one == 1;
            });
        } catch (const std::exception&) {
            return false;
        }
    };
    // Routes are collected in a local router that is moved into the Application further down. A
    // new group has to be added before that move, and after the services it refers to exist.
    api::addOpsRoutes(router, metrics, databaseReachable, config.metrics_token);
    api::addAuthRoutes(router, auth);
    api::addUserRoutes(router, auth, profiles, uploads, usage);
    api::addPeopleRoutes(router, auth, relations);
    api::addServerRoutes(router, auth, community);
    api::addPreferenceRoutes(router, auth, preferences);
    api::addUploadRoutes(router, auth, uploads, usage);
    api::addLinkPreviewRoutes(router, auth, linkPreviews, usage);
    api::addMessageActionRoutes(router, auth, messageActions);
    api::addForumRoutes(router, auth, forums);
    api::addEventRoutes(router, auth, events);
    api::addSearchRoutes(router, auth, messageSearch);
    api::addModerationRoutes(router, auth, moderation, channelSettings);
    api::addServerAdminRoutes(router, auth, serverAdmin, moderation, uploads, usage);
    api::addCustomArtRoutes(router, auth, customArt, uploads);
    api::addVoiceRoutes(router, auth, voiceTokens);
    api::addRoleRoutes(router, auth, roles);
    api::addShopRoutes(router, auth, shop);
    api::addAutomationRoutes(router, auth, webhooks, reactionRoles, autoMod, auditLog);
    // Takes the frame types from the gateway, so the gateway has to be built before this call.
    api::addOpenApiRoutes(router, gateway.frameTypes());

    api::StaticFiles webClient(config.web_root, config.voice_url);
    // Asked before `webClient` is moved into the Application. A missing web client does not stop
    // the start; the API is served without it.
    if (!webClient.available()) {
        spdlog::warn("no built web client in '{}': only the API is served", config.web_root.string());
    }
    api::Application application(std::move(router), std::move(webClient), config.allowedOrigins(), metrics);

    transport::ServerOptions options;
    options.host = config.listenHost();
    options.port = config.listenPort();
    options.io_threads = config.io_threads;
    options.worker_threads = config.worker_threads;
    options.max_body_bytes = config.max_body_bytes;
    options.upload_paths = {"/api/upload/"};
    options.spool_folder = config.spoolDir();
    options.screen_upload = [&application](const http::Request& head) { return application.screen(head); };
    // The UploadStore was given the same value above. Keep the two equal, or the transport and the
    // store would disagree about the largest upload.
    options.max_upload_bytes = config.max_upload_bytes;
    // Unsent output is bounded in three ways: messages per connection, bytes per connection, and
    // bytes of all connections together.
    options.max_queued_socket_messages = config.socket_queue_limit;
    options.max_unsent_socket_bytes = config.socket_queue_bytes;
    options.max_unsent_total_bytes = config.effectiveSocketQueueTotalBytes();
    // Both callbacks below hold a reference to this object, and the server gets them with its
    // options. It has to be declared before the server in order to outlive it.
    api::ClientAddress clientAddress(trustedProxies(config));
    options.client_address = [&clientAddress](const std::string& peer, const std::string& forwardedFor) {
        return clientAddress.of(peer, forwardedFor);
    };
    options.trusted_proxy = [&clientAddress](const std::string& peer) {
        return clientAddress.fromTrustedProxy(peer);
    };
    options.header_timeout = std::chrono::milliseconds(config.header_timeout_ms);
    options.auth_timeout = std::chrono::milliseconds(config.auth_timeout_ms);
    options.unauthenticated_per_address = config.unauthenticated_connections_per_address;
    // Based on the soft limit as it stands after raising, not on the one the process was started
    // with.
    options.descriptor_reserve = ops::descriptorReserveFor(descriptors.soft);
    // The two callbacks are where requests and WebSocket upgrades enter the program. They refer to
    // `application` and `gateway`, which were declared earlier and are therefore still there while
    // the server is being destroyed.
    transport::HttpServer server(
        options, [&application](const http::Request& request) { return application.handle(request); },
        [&gateway](const http::Request& upgrade, std::shared_ptr<http::SocketConnection> connection) {
            return gateway.accept(upgrade, std::move(connection));
        },
        metrics);
    // In a cluster one node at a time ends polls, events and status lines, so each end is announced once.
    store::SweepLeadership leadership(config.effectiveDatabase(), database.engine());
    // Polls end on their own: their followers learn of it within a few seconds.
    ops::PeriodicTask pollEnds(std::chrono::seconds(5), [&leadership, &messageActions] {
        // Asked on each turn and not once at the start, so a node that gets the lead later takes
        // up the work, and one without it does nothing.
        if (!leadership.lead()) return;
        sweep("closing ended polls", [&messageActions] { messageActions.closeEndedPolls(); });
    });
    // Status lines end on their own, announced within a few seconds like the end of a poll.
    ops::PeriodicTask statusLineEnds(std::chrono::seconds(5), [&leadership, &profiles] {
        if (!leadership.lead()) return;
        sweep("ending status lines", [&profiles] { profiles.endStatusLines(); });
    });
    // Events that are over leave the list on their own, announced like a deleted one.
    ops::PeriodicTask eventEnds(std::chrono::seconds(5), [&leadership, &events] {
        if (!leadership.lead()) return;
        sweep("ending past events", [&events] { events.endPastEvents(); });
    });
    // Files that nothing refers to any more (a deleted message's attachment, a replaced avatar) go; equal
    // bytes are stored once, so a file stays while any row still names it.
    const std::chrono::milliseconds uploadGrace(config.upload_sweep_grace_ms);
    // Interval and grace are separate settings: one says how often to look, the other is passed on
    // to the store with each sweep. The grace is captured by value, the services by reference.
    ops::PeriodicTask uploadSweep(
        std::chrono::milliseconds(config.upload_sweep_interval_ms),
        [&leadership, &uploads, &database, uploadGrace] {
            if (!leadership.lead()) return;
            sweep("removing unreferenced uploads", [&] {
                // The names in use are handed over as a function, so the store decides at which
                // point of its sweep the database is read.
                std::size_t removed = uploads.removeUnreferenced(
                    uploadGrace, [&database] { return store::referencedUploadNames(database); });
                if (removed > 0) spdlog::info("removed {} upload(s) nothing refers to any more", removed);
            });
        });
    // What connections that ended held goes back to the system, also when the server is quiet afterwards.
    ops::PeriodicTask freedMemory(std::chrono::seconds(5),
                                  [&metrics, ended = metrics.socketLinksEnded()]() mutable {
                                      auto now = metrics.socketLinksEnded();
                                      // exchange() stores the new count and returns the former
                                      // one. With 5 remembered and 8 now, 8 is kept and memory is
                                      // returned; the next turn compares 8 with 8 and does
                                      // nothing. The lambda is mutable because it keeps this count
                                      // between turns.
                                      if (std::exchange(ended, now) != now) ops::returnFreedMemory();
                                  });
    // Started only after the notice handlers, the seat mirror and the gateway are in place, so a
    // notice from another node finds its receivers. Metrics are attached before the start for the
    // same reason.
    if (sharing.bus) {
        sharing.bus->reportTo(metrics);
        sharing.bus->start(*clusterHub);
    }
    // Binding comes before the log line, so "listening" is written only once bind() has returned.
    server.bind();
    spdlog::info("kestrun-server {} listening on http://{} (public URL {})", KESTRUN_VERSION, config.listen,
                 config.effectivePublicUrl());
    spdlog::info("{} network threads, {} worker threads", config.io_threads, config.worker_threads);
    // Holds this thread until the server stops; everything after it is shutdown.
    server.run();
    // `sharing` was declared early and outlives the services that notices lead to. The bus is
    // therefore stopped here, while they all still exist, and not left to its destructor.
    if (sharing.bus) sharing.bus->stop();
    spdlog::info("stopped");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Both calls come before the configuration is read, so they hold for admin commands as well as
    // for the server, and no file is created earlier.
    ops::keepNewFilesPrivate();
    ops::tuneAllocator();
    try {
        auto loaded = config::loadConfig(argc, argv, config::processEnvironment());
        // The loader has already settled the run and left only a text to show. It goes to standard
        // output and counts as success.
        if (loaded.exit) {
            std::fputs(loaded.message.c_str(), stdout);
            std::fputs("\n", stdout);
            return 0;
        }
        // The command runs in place of the server, and what it returns becomes the exit status of
        // the process.
        if (loaded.admin)
            return admin::runAdminCommand(loaded.config, *loaded.admin, std::cin, std::cout, std::cerr);
        return serve(loaded.config);
    } catch (const config::ConfigError& error) {
        // A configuration error is told on standard error with status 2, so a script can tell
        // wrong settings from a failed start, which ends with 1.
        std::fprintf(stderr, "kestrun-server: %s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        // Also catches what serve() throws, such as a failure while opening the database or
        // creating folders, after the objects built so far have been destroyed.
        spdlog::critical("cannot start: {}", error.what());
        return 1;
    }
}
