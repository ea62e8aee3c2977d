#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrun::config {

struct Config {
    std::string listen = "127.0.0.1:8080";
    std::filesystem::path data_dir = "data";
    std::string database;  // empty: SQLite file in the data folder; "postgresql://…" selects PostgreSQL
    std::filesystem::path web_root = "client/dist";
    std::string public_url;  // empty: http:// followed by the listen address
    std::string smtp;        // empty: mails go to the outbox folder
    std::string mail_from = "Kestrun <no-reply@localhost>";
    std::vector<std::string> cors_origins = {"https://kestrun.invalid"};  // the desktop host's page
    // 0: derived from the processors the process may run on (defaultThreadCounts)
    unsigned io_threads = 0;
    unsigned worker_threads = 0;
    unsigned database_pool = 0;  // connections to the database
    std::size_t max_body_bytes = 1024 * 1024;
    std::size_t max_upload_bytes = 25 * 1024 * 1024;
    unsigned auth_rate_per_address = 30;  // auth requests per minute and client address
    unsigned auth_rate_per_account = 10;  // e-mail change requests per minute and account
    // Failed sign-ins: past this many on one account (from all addresses, within the window) the addresses
    // that failed on it take turns with a doubling delay; addresses without failures on it are not held.
    unsigned sign_in_failures_per_account = 10;
    unsigned sign_in_failures_per_address = 50;  // on any accounts, within the window; then refused
    unsigned sign_in_failure_window_ms = 60 * 60 * 1000;
    unsigned sign_in_first_delay_ms = 1000;
    unsigned sign_in_longest_delay_ms = 5 * 60 * 1000;
    // Password-reset mails per hour: an address that asked for an account before gets more only while the
    // account had fewer than this many; an address that had not asked gets its mail.
    unsigned reset_mails_per_account = 3;
    unsigned reset_requests_per_address = 10;  // per hour, on any accounts; then refused
    unsigned session_days = 90;
    // Uses per user within a window, counted across the nodes of a cluster; 0: no limit. A lively person
    // never meets them, a script flooding others does.
    unsigned message_rate = 30;  // channel, forum and direct messages
    unsigned message_rate_window_ms = 10 * 1000;
    unsigned upload_rate = 20;
    unsigned upload_rate_window_ms = 60 * 1000;
    unsigned link_preview_rate = 60;
    unsigned link_preview_rate_window_ms = 60 * 1000;
    unsigned friend_request_rate = 20;
    unsigned friend_request_rate_window_ms = 10 * 60 * 1000;
    // Frames one gateway connection may send within the window; twice as many and it is closed. Typing
    // frames come with every key press, so the limit leaves room for fast typists.
    unsigned gateway_frame_rate = 200;
    unsigned gateway_frame_rate_window_ms = 10 * 1000;
    unsigned gateway_connections_per_user = 10;  // open at once, across the cluster; 0: no limit
    // A new connection must send its request's header within header_timeout_ms, a WebSocket authenticate
    // within auth_timeout_ms; idle connections that have done neither cost memory and a descriptor each.
    unsigned header_timeout_ms = 10 * 1000;
    unsigned auth_timeout_ms = 10 * 1000;
    unsigned unauthenticated_connections_per_address = 64;  // open at once; 0: no limit
    // Reverse proxies whose X-Forwarded-For names the client; addresses or ranges such as 10.0.0.0/8.
    std::vector<std::string> trusted_proxies;
    std::string log_level = "info";
    std::vector<std::string> link_preview_allow;  // refused address ranges link previews may still use
    unsigned link_preview_timeout_ms = 5000;
    std::size_t socket_queue_limit = 1024;  // messages queued for one WebSocket; more and it is closed
    // Bytes unsent, queued or being written, for one WebSocket and for all of them; more and one is closed.
    std::size_t socket_queue_bytes = 4 * 1024 * 1024;
    std::size_t socket_queue_total_bytes = 256 * 1024 * 1024;
    std::string voice_url;      // empty: clients connect to their own default voice server
    std::string metrics_token;  // never logged or shown; empty: /api/metrics is not served
    std::string voice_api_key;
    std::string voice_api_secret;  // never logged or shown; also read from voice_api_secret_file
    std::filesystem::path voice_api_secret_file;
    std::filesystem::path upload_dir;  // empty: "uploads" in the data folder; a folder all nodes share
    // Uploads that no row refers to any more are removed by a sweep this often, once they are older than
    // the grace time: an upload on its way into a message is not referred to yet.
    unsigned upload_sweep_interval_ms = 10 * 60 * 1000;
    unsigned upload_sweep_grace_ms = 60 * 60 * 1000;
    std::string redis;                // empty: a single node; "redis://host:port" joins a cluster there
    std::string node_id;              // empty: "node"; each start adds a random suffix
    unsigned node_expiry_ms = 15000;  // a node silent this long is taken for lost

    std::filesystem::path databaseFile() const { return data_dir / "kestrun.db"; }
    std::filesystem::path outboxDir() const { return data_dir / "outbox"; }
    std::filesystem::path uploadsDir() const {
        return upload_dir.empty() ? data_dir / "uploads" : upload_dir;
    }
    // Uploads while they arrive: beside the stored files when those are shared, so that keeping one is a
    // rename on the same file system.
    std::filesystem::path spoolDir() const {
        return upload_dir.empty() ? data_dir / "spool" : upload_dir / ".spool";
    }
    // How old a file in the spool folder must be, when the server starts, to be taken for what a killed run
    // left behind: any age in a spool of our own, where nothing else writes; a day in one that nodes share,
    // where other nodes' uploads may still be arriving.
    std::chrono::hours abandonedUploadAge() const {
        return upload_dir.empty() ? std::chrono::hours(0) : std::chrono::hours(24);
    }
    std::string effectivePublicUrl() const;
    std::string effectiveDatabase() const;
    std::vector<std::string> allowedOrigins() const;  // the configured ones plus the public URL's origin
    // The total, but no more than a quarter of the machine's memory.
    std::size_t effectiveSocketQueueTotalBytes() const;
    std::string listenHost() const;
    unsigned short listenPort() const;
};

// Thrown for any setting that cannot be used; the message names the setting.
class ConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An operator command given as "admin <command> [arguments]".
struct AdminRequest {
    std::string command;
    std::vector<std::string> arguments;
    bool force = false;  // export: replace an existing file
};

struct LoadResult {
    Config config;
    bool exit = false;  // --help or --version was asked for; `message` holds the text
    std::string message;
    std::optional<AdminRequest> admin;  // set when the server is not to run but a command
};

// Defaults, then the TOML file (--config or KESTRUN_CONFIG), then KESTRUN_* environment variables, then
// flags.
LoadResult loadConfig(int argc, const char* const* argv,
                      const std::map<std::string, std::string>& environment);

std::map<std::string, std::string> processEnvironment();

}  // namespace kestrun::config
