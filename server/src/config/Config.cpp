#include "config/Config.hpp"

#include <toml++/toml.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <fstream>
#include <functional>
#include <sstream>

#include "config/ThreadCounts.hpp"
#include "preview/IpAddress.hpp"

extern char** environ;

namespace kestrun::config {
namespace {

struct Setting {
    std::string name;  // flag without "--"; TOML key with "_" for "-"; env KESTRUN_ + upper case with "_"
    std::string help;
    std::function<void(Config&, const std::string&)> assign;
    bool repeatable = false;  // the flag may be given more than once; its values form a comma-separated list
};

unsigned parseUnsigned(const std::string& name, const std::string& text) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        throw ConfigError("Setting '" + name + "' needs a whole number, got '" + text + "'");
    }
    return value;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');) {
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

std::vector<std::string> parseAddressRanges(const std::string& name, const std::string& text) {
    std::vector<std::string> ranges = splitList(text);
    for (const auto& range : ranges) {
        if (!preview::parseAddressRange(range)) {
            throw ConfigError("Setting '" + name + "' needs addresses or ranges such as 10.0.0.0/8, got '" +
                              range + "'");
        }
    }
    return ranges;
}

// A window of a rate limit: long enough to count anything in.
unsigned parseWindow(const std::string& name, const std::string& text) {
    unsigned window = parseUnsigned(name, text);
    if (window < 100) throw ConfigError("Setting '" + name + "' needs at least 100, got '" + text + "'");
    return window;
}

// A use limited per user: its count setting and its window setting.
void addRate(std::vector<Setting>& all, const std::string& name, const std::string& uses,
             unsigned Config::*rate, unsigned Config::*window) {
    all.push_back({name, uses + " per user within " + name + "-window-ms (0: no limit)",
                   [name, rate](Config& c, const std::string& v) { c.*rate = parseUnsigned(name, v); }});
    all.push_back({name + "-window-ms", "Milliseconds in which " + name + " is counted",
                   [name, window](Config& c, const std::string& v) {
                       c.*window = parseWindow(name + "-window-ms", v);
                   }});
}

void addAbuseLimits(std::vector<Setting>& all) {
    addRate(all, "message-rate", "Messages (channels, forums, direct messages)", &Config::message_rate,
            &Config::message_rate_window_ms);
    addRate(all, "upload-rate", "File uploads", &Config::upload_rate, &Config::upload_rate_window_ms);
    addRate(all, "link-preview-rate", "Link previews", &Config::link_preview_rate,
            &Config::link_preview_rate_window_ms);
    addRate(all, "friend-request-rate", "Friend requests", &Config::friend_request_rate,
            &Config::friend_request_rate_window_ms);
    all.push_back(
        {"gateway-frame-rate",
         "Frames one gateway connection may send within gateway-frame-rate-window-ms; twice as many "
         "close it (0: no limit)",
         [](Config& c, const std::string& v) {
             c.gateway_frame_rate = parseUnsigned("gateway-frame-rate", v);
         }});
    all.push_back({"gateway-frame-rate-window-ms", "Milliseconds in which gateway-frame-rate is counted",
                   [](Config& c, const std::string& v) {
                       c.gateway_frame_rate_window_ms = parseWindow("gateway-frame-rate-window-ms", v);
                   }});
    all.push_back({"gateway-connections-per-user",
                   "Gateway connections one user may hold open at once, across a cluster (0: no limit)",
                   [](Config& c, const std::string& v) {
                       c.gateway_connections_per_user = parseUnsigned("gateway-connections-per-user", v);
                   }});
    all.push_back(
        {"header-timeout-ms",
         "Milliseconds within which a request's header must be complete, from the connection's "
         "start or the request's first byte (default 10000)",
         [](Config& c, const std::string& v) { c.header_timeout_ms = parseWindow("header-timeout-ms", v); }});
    all.push_back(
        {"auth-timeout-ms",
         "Milliseconds within which a gateway connection must authenticate before it is closed (default "
         "10000)",
         [](Config& c, const std::string& v) { c.auth_timeout_ms = parseWindow("auth-timeout-ms", v); }});
    all.push_back(
        {"unauthenticated-connections-per-address",
         "Connections one client address may hold open that have not authenticated (HTTP connections "
         "and gateway connections before their sign-in; default 64); 0: no limit",
         [](Config& c, const std::string& v) {
             c.unauthenticated_connections_per_address =
                 parseUnsigned("unauthenticated-connections-per-address", v);
         }});
    all.push_back(
        {"trusted-proxy",
         "Reverse proxy (address or range such as 10.0.0.0/8) whose X-Forwarded-For names the "
         "client; repeat the flag or give a comma-separated list; none by default",
         [](Config& c, const std::string& v) { c.trusted_proxies = parseAddressRanges("trusted-proxy", v); },
         true});
}

void addCount(std::vector<Setting>& all, const std::string& name, const std::string& help,
              unsigned Config::*count) {
    all.push_back(
        {name, help, [name, count](Config& c, const std::string& v) { c.*count = parseUnsigned(name, v); }});
}

void addSignInLimits(std::vector<Setting>& all) {
    addCount(
        all, "sign-in-failures-per-account",
        "Failed sign-ins of one account within sign-in-failure-window-ms after which the addresses that "
        "failed on it wait a doubling delay between attempts; other addresses are not held (0: no delay)",
        &Config::sign_in_failures_per_account);
    addCount(all, "sign-in-failures-per-address",
             "Failed sign-ins from one client address, on any accounts, within sign-in-failure-window-ms "
             "before its sign-ins are refused (0: no limit)",
             &Config::sign_in_failures_per_address);
    all.push_back({"sign-in-failure-window-ms", "Milliseconds in which failed sign-ins are counted",
                   [](Config& c, const std::string& v) {
                       c.sign_in_failure_window_ms = parseWindow("sign-in-failure-window-ms", v);
                   }});
    all.push_back({"sign-in-first-delay-ms",
                   "First delay between attempts on an account with too many failures",
                   [](Config& c, const std::string& v) {
                       c.sign_in_first_delay_ms = parseWindow("sign-in-first-delay-ms", v);
                   }});
    all.push_back({"sign-in-longest-delay-ms",
                   "Longest delay between attempts on an account with too many failures",
                   [](Config& c, const std::string& v) {
                       c.sign_in_longest_delay_ms = parseWindow("sign-in-longest-delay-ms", v);
                   }});
    addCount(all, "reset-mails-per-account",
             "Password-reset mails of one account per hour to addresses that asked before; an address asking "
             "for the first time in the hour always gets its mail (0: no limit)",
             &Config::reset_mails_per_account);
    addCount(all, "reset-requests-per-address",
             "Password-reset requests from one client address per hour, on any accounts (0: no limit)",
             &Config::reset_requests_per_address);
}

std::vector<Setting> allSettings() {
    std::vector<Setting> all = {
        {"listen", "Address and port to listen on", [](Config& c, const std::string& v) { c.listen = v; }},
        {"data-dir", "Folder for the database, uploads and the mail outbox",
         [](Config& c, const std::string& v) { c.data_dir = v; }},
        {"database", "Database: empty for SQLite in the data folder, or a postgresql:// URL",
         [](Config& c, const std::string& v) { c.database = v; }},
        {"web-root", "Folder of the built web client served at /",
         [](Config& c, const std::string& v) { c.web_root = v; }},
        {"public-url", "Origin users reach this server at, used in mail links (default http://<listen>)",
         [](Config& c, const std::string& v) { c.public_url = v; }},
        {"smtp",
         "SMTP URL, e.g. smtp://user:password@mail.example:587; empty writes mails to <data-dir>/outbox",
         [](Config& c, const std::string& v) { c.smtp = v; }},
        {"mail-from", "Sender address of outgoing mails",
         [](Config& c, const std::string& v) { c.mail_from = v; }},
        {"cors-origins", "Comma-separated origins admitted for cross-origin requests besides the public URL",
         [](Config& c, const std::string& v) { c.cors_origins = splitList(v); }},
        {"io-threads", "Network threads (0: one per usable processor, at most 16)",
         [](Config& c, const std::string& v) { c.io_threads = parseUnsigned("io-threads", v); }},
        {"worker-threads",
         "Threads for request handling and database work (0: four per usable processor, at most 64)",
         [](Config& c, const std::string& v) { c.worker_threads = parseUnsigned("worker-threads", v); }},
        {"database-pool",
         "Connections each node keeps to the database (0: as many as worker threads, at most 16)",
         [](Config& c, const std::string& v) { c.database_pool = parseUnsigned("database-pool", v); }},
        {"max-body-bytes", "Largest accepted request body in bytes",
         [](Config& c, const std::string& v) { c.max_body_bytes = parseUnsigned("max-body-bytes", v); }},
        {"max-upload-bytes", "Largest accepted file upload in bytes",
         [](Config& c, const std::string& v) { c.max_upload_bytes = parseUnsigned("max-upload-bytes", v); }},
        {"socket-queue-limit",
         "Messages queued for one gateway connection whose client does not read before it is closed",
         [](Config& c, const std::string& v) {
             c.socket_queue_limit = parseUnsigned("socket-queue-limit", v);
             if (c.socket_queue_limit == 0)
                 throw ConfigError("Setting 'socket-queue-limit' needs at least 1, got '" + v + "'");
         }},
        {"auth-rate-per-address", "Sign-in, registration and password requests per minute and client address",
         [](Config& c, const std::string& v) {
             c.auth_rate_per_address = parseUnsigned("auth-rate-per-address", v);
         }},
        {"auth-rate-per-account", "E-mail change requests per minute and account",
         [](Config& c, const std::string& v) {
             c.auth_rate_per_account = parseUnsigned("auth-rate-per-account", v);
         }},
        {"session-days", "Days a sign-in stays valid",
         [](Config& c, const std::string& v) { c.session_days = parseUnsigned("session-days", v); }},
        {"log-level", "trace, debug, info, warn, error or off",
         [](Config& c, const std::string& v) { c.log_level = v; }},
        {"link-preview-allow",
         "Testing/LAN setting: comma-separated address ranges (e.g. 127.0.0.0/8) that link previews may load "
         "pages from although they are private, loopback or otherwise refused; empty by default",
         [](Config& c, const std::string& v) {
             c.link_preview_allow = parseAddressRanges("link-preview-allow", v);
         }},
        {"link-preview-timeout-ms", "Time limit in milliseconds for loading a page for a link preview",
         [](Config& c, const std::string& v) {
             c.link_preview_timeout_ms = parseUnsigned("link-preview-timeout-ms", v);
         }},
        {"metrics-token",
         "Token that Prometheus sends as 'Authorization: Bearer <token>' to read /api/metrics (empty: the "
         "metrics "
         "are not served); prefer the environment, a flag is visible to other local users",
         [](Config& c, const std::string& v) { c.metrics_token = v; }},
        {"voice-url", "Address of the voice server clients connect to (empty: the clients' own default)",
         [](Config& c, const std::string& v) { c.voice_url = v; }},
        {"voice-api-key", "API key of the voice server, named in the voice tokens this server signs",
         [](Config& c, const std::string& v) { c.voice_api_key = v; }},
        {"voice-api-secret",
         "API secret of the voice server that signs voice tokens; prefer --voice-api-secret-file or the "
         "environment, a flag is visible to other local users",
         [](Config& c, const std::string& v) { c.voice_api_secret = v; }},
        {"voice-api-secret-file",
         "File whose first line is the voice server's API secret; give this or --voice-api-secret, not both",
         [](Config& c, const std::string& v) { c.voice_api_secret_file = v; }},
        {"upload-dir",
         "Folder of uploaded files (default <data-dir>/uploads); several nodes of a cluster share one",
         [](Config& c, const std::string& v) { c.upload_dir = v; }},
        {"upload-sweep-interval-ms",
         "Milliseconds between two sweeps that remove uploads no message, profile, server, emoji or other "
         "row refers to any more",
         [](Config& c, const std::string& v) {
             c.upload_sweep_interval_ms = parseWindow("upload-sweep-interval-ms", v);
         }},
        {"upload-sweep-grace-ms",
         "Milliseconds an upload may stay without a reference before a sweep removes it (time for it to be "
         "sent with a message)",
         [](Config& c, const std::string& v) {
             c.upload_sweep_grace_ms = parseUnsigned("upload-sweep-grace-ms", v);
             if (c.upload_sweep_grace_ms < 1000)
                 throw ConfigError("Setting 'upload-sweep-grace-ms' needs at least 1000, got '" + v + "'");
         }},
        {"redis",
         "Redis address (redis://host:port) that nodes of a cluster share for events, presence and limits; "
         "empty runs a single node",
         [](Config& c, const std::string& v) { c.redis = v; }},
        {"node-id", "Name of this node in a cluster; each start adds a random suffix (default name: node)",
         [](Config& c, const std::string& v) { c.node_id = v; }},
        {"node-expiry-ms",
         "Milliseconds after which a silent node of a cluster is taken for lost and its users go offline",
         [](Config& c, const std::string& v) {
             c.node_expiry_ms = parseUnsigned("node-expiry-ms", v);
             if (c.node_expiry_ms < 300)
                 throw ConfigError("Setting 'node-expiry-ms' needs at least 300, got '" + v + "'");
         }},
    };
    addAbuseLimits(all);
    addSignInLimits(all);
    return all;
}

const std::vector<Setting>& settings() {
    static const std::vector<Setting> all = allSettings();
    return all;
}

std::string tomlKey(const std::string& name) {
    std::string key = name;
    std::replace(key.begin(), key.end(), '-', '_');
    return key;
}

std::string environmentName(const std::string& name) {
    std::string key = "KESTRUN_" + tomlKey(name);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return std::toupper(ch); });
    return key;
}

std::string tomlValueText(const std::string& key, const toml::node& node) {
    if (auto text = node.value<std::string>()) return *text;
    if (auto number = node.value<int64_t>()) return std::to_string(*number);
    if (auto array = node.as_array()) {
        std::string joined;
        for (const auto& element : *array) {
            auto text = element.value<std::string>();
            if (!text) throw ConfigError("Setting '" + key + "' must be a list of texts");
            joined += (joined.empty() ? "" : ",") + *text;
        }
        return joined;
    }
    throw ConfigError("Setting '" + key + "' has a value of the wrong kind");
}

void applyTomlFile(Config& config, const std::string& path) {
    toml::table table;
    try {
        table = toml::parse_file(path);
    } catch (const toml::parse_error& error) {
        throw ConfigError("Cannot read config file '" + path + "': " + std::string(error.description()));
    }
    for (const auto& [key, node] : table) {
        std::string name(key.str());
        auto it = std::find_if(settings().begin(), settings().end(),
                               [&](const Setting& s) { return tomlKey(s.name) == name; });
        if (it == settings().end()) throw ConfigError("Unknown setting '" + name + "' in " + path);
        it->assign(config, tomlValueText(name, node));
    }
}

// Reads the secret from its file when one is named. Both a secret and a file, from whichever sources, is
// refused: which one was meant cannot be told. No message names the secret itself.
void settleVoiceSecret(Config& config) {
    if (!config.voice_api_secret_file.empty()) {
        if (!config.voice_api_secret.empty())
            throw ConfigError(
                "Settings 'voice-api-secret' and 'voice-api-secret-file' are both given; keep one");
        const std::string path = config.voice_api_secret_file.string();
        std::ifstream file(config.voice_api_secret_file);
        std::string line;
        if (!file || !std::getline(file, line))
            throw ConfigError("Setting 'voice-api-secret-file' names a file that cannot be read: '" + path +
                              "'");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty())
            throw ConfigError("Setting 'voice-api-secret-file': the first line of '" + path + "' is empty");
        config.voice_api_secret = line;
    }
    if (config.voice_api_key.empty() != config.voice_api_secret.empty())
        throw ConfigError(
            "Settings 'voice-api-key' and 'voice-api-secret' (or 'voice-api-secret-file') go together; give "
            "both or neither");
}

}  // namespace

namespace {

void resolveThreadCounts(Config& config, unsigned processors) {
    ThreadCounts defaults = defaultThreadCounts(processors);
    if (config.io_threads == 0) config.io_threads = defaults.io_threads;
    if (config.worker_threads == 0) config.worker_threads = defaults.worker_threads;
    if (config.database_pool == 0)
        config.database_pool = std::min(config.worker_threads, defaults.database_pool);
}

}  // namespace

std::string Config::effectivePublicUrl() const {
    std::string url = public_url.empty() ? "http://" + listen : public_url;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::string Config::effectiveDatabase() const {
    if (database.empty()) return "sqlite:" + databaseFile().string();
    if (database.rfind("postgres", 0) == 0 || database.rfind("sqlite:", 0) == 0) return database;
    return "sqlite:" + database;  // a plain path names an SQLite file
}

std::vector<std::string> Config::allowedOrigins() const {
    std::vector<std::string> origins = cors_origins;
    std::string publicOrigin = effectivePublicUrl();
    auto schemeEnd = publicOrigin.find("://");
    auto pathStart =
        schemeEnd == std::string::npos ? std::string::npos : publicOrigin.find('/', schemeEnd + 3);
    if (pathStart != std::string::npos) publicOrigin.resize(pathStart);
    origins.push_back(publicOrigin);
    return origins;
}

std::string Config::listenHost() const {
    auto colon = listen.rfind(':');
    if (colon == std::string::npos)
        throw ConfigError("Setting 'listen' needs host:port, got '" + listen + "'");
    std::string host = listen.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return host;
}

unsigned short Config::listenPort() const {
    auto colon = listen.rfind(':');
    unsigned port = colon == std::string::npos ? 0 : parseUnsigned("listen", listen.substr(colon + 1));
    if (port == 0 || port > 65535) throw ConfigError("Setting 'listen' needs a port from 1 to 65535");
    return static_cast<unsigned short>(port);
}

LoadResult loadConfig(int argc, const char* const* argv,
                      const std::map<std::string, std::string>& environment) {
    CLI::App app{"kestrun-server: the Kestrun chat backend"};
    app.set_version_flag("--version", KESTRUN_VERSION);
    std::string configFile;
    app.add_option("--config", configFile,
                   "TOML file with settings (keys as the flags, '_' for '-'); env KESTRUN_CONFIG");
    std::vector<std::pair<const Setting*, std::string>> flagValues;
    flagValues.reserve(settings().size());
    std::vector<CLI::Option*> flagOptions;
    for (const auto& setting : settings()) {
        flagValues.emplace_back(&setting, "");
        CLI::Option* option = app.add_option("--" + setting.name, flagValues.back().second,
                                             setting.help + "; env " + environmentName(setting.name));
        if (setting.repeatable) option->join(',');
        flagOptions.push_back(option);
    }

    LoadResult result;
    AdminRequest admin;
    CLI::App* adminCommand = app.add_subcommand("admin",
                                                "Runs an operator command instead of the server "
                                                "(create-user, reset-password, make-owner, export, "
                                                "import)");
    adminCommand->add_option("command", admin.command, "The command")->required();
    adminCommand->add_option("arguments", admin.arguments, "Its arguments");
    adminCommand->add_flag("--force", admin.force, "export: replace an existing backup file");
    adminCommand->fallthrough();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        result.exit = true;
        result.message = app.help();
        return result;
    } catch (const CLI::CallForVersion&) {
        result.exit = true;
        result.message = KESTRUN_VERSION;
        return result;
    } catch (const CLI::ParseError& error) {
        throw ConfigError(error.what());
    }

    if (configFile.empty()) {
        if (auto it = environment.find("KESTRUN_CONFIG"); it != environment.end()) configFile = it->second;
    }
    if (!configFile.empty()) applyTomlFile(result.config, configFile);
    for (const auto& setting : settings()) {
        if (auto it = environment.find(environmentName(setting.name)); it != environment.end()) {
            setting.assign(result.config, it->second);
        }
    }
    for (std::size_t i = 0; i < flagOptions.size(); ++i) {
        if (flagOptions[i]->count() > 0) flagValues[i].first->assign(result.config, flagValues[i].second);
    }
    result.config.listenPort();  // refuses a bad listen address before anything starts
    settleVoiceSecret(result.config);
    // The nodes of a cluster share one database; an SQLite file belongs to one node.
    if (!result.config.redis.empty() && result.config.effectiveDatabase().rfind("sqlite:", 0) == 0)
        throw ConfigError("Setting 'redis' needs a postgresql:// database shared by all nodes");
    resolveThreadCounts(result.config, usableProcessors());
    if (adminCommand->parsed()) result.admin = std::move(admin);
    return result;
}

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text(*entry);
        auto equals = text.find('=');
        if (equals != std::string::npos && text.rfind("KESTRUN_", 0) == 0) {
            environment.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return environment;
}

}  // namespace kestrun::config
