/*
 * Each configuration test hands loadConfig a made-up command line and an environment map, then
 * checks the resulting settings or expects a ConfigError. Settings files are written into a
 * temporary folder and named by --config or KESTRUN_CONFIG, so the process's own environment need
 * not be changed. Most tests go through load(), which keeps the configuration alone; the help
 * tests call loadConfig themselves because they need its exit flag and message. The closing tests
 * cover the thread counts: the defaults computed from a processor count, the reading of a cgroup
 * quota line, and the settings that override them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.hpp"
#include "config/Config.hpp"
#include "config/ThreadCounts.hpp"

using kestrun::config::ConfigError;
using kestrun::config::loadConfig;

namespace {

// Takes the arguments by value because it puts the program name in front, where loadConfig expects
// argv[0]. A ConfigError passes through to the caller.
kestrun::config::Config load(std::vector<std::string> args,
                             std::map<std::string, std::string> environment = {}) {
    args.insert(args.begin(), "kestrun-server");
    // These pointers refer to the strings inside args, so they are collected only after the
    // insertion, which may move the strings, and args must stay unchanged until loadConfig
    // returns.
    std::vector<const char*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    return loadConfig(static_cast<int>(argv.size()), argv.data(), environment).config;
}

}  // namespace

TEST(Config, RunsWithDefaultsAlone) {
    auto config = load({});
    EXPECT_EQ(config.listen, "127.0.0.1:8080");
    // Both this path and the public address are derived: one from the data folder, the other from
    // the listen address.
    EXPECT_EQ(config.effectiveDatabase(), "sqlite:data/kestrun.db");
    EXPECT_EQ(config.effectivePublicUrl(), "http://127.0.0.1:8080");
    EXPECT_TRUE(config.smtp.empty());
    // The default follows the machine's processors, so only a lower bound holds everywhere.
    EXPECT_GT(config.io_threads, 0u);
}

// The order is file, then environment, then flag, decided for each setting by itself: overriding
// listen leaves data_dir as the file gave it.
TEST(Config, LaterSourcesWinOverEarlierOnes) {
    TempFolder folder;
    auto file = folder.path() / "kestrun.toml";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before load() reads it. The slash at the end of public_url is there on purpose, since
    // the expected address has none.
    std::ofstream(file) << "listen = \"127.0.0.1:7000\"\ndata_dir = \"/srv/from-file\"\n"
                           "public_url = \"https://chat.example/\"\ncors_origins = [\"https://a.example\"]\n"
                           "session_days = 7\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> environment;
        std::string listen, dataDir;
    };
    const std::vector<Case> cases = {
        {"file only", {"--config", file.string()}, {}, "127.0.0.1:7000", "/srv/from-file"},
        {"env over file",
         {"--config", file.string()},
         {{"KESTRUN_LISTEN", "0.0.0.0:7100"}},
         "0.0.0.0:7100",
         "/srv/from-file"},
        {"flag over env",
         {"--config", file.string(), "--listen", "0.0.0.0:7200"},
         {{"KESTRUN_LISTEN", "0.0.0.0:7100"}},
         "0.0.0.0:7200",
         "/srv/from-file"},
        {"file named by env",
         {"--data-dir", "/srv/flag"},
         {{"KESTRUN_CONFIG", file.string()}},
         "127.0.0.1:7000",
         "/srv/flag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto config = load(c.args, c.environment);
        EXPECT_EQ(config.listen, c.listen);
        EXPECT_EQ(config.data_dir, c.dataDir);
        EXPECT_EQ(config.effectivePublicUrl(), "https://chat.example");
        EXPECT_EQ(config.session_days, 7u);
        // The server's own public address is an allowed origin even though cors_origins lists only
        // the other one.
        EXPECT_EQ(config.allowedOrigins(),
                  (std::vector<std::string>{"https://a.example", "https://chat.example"}));
    }
}

TEST(Config, DatabaseSetting) {
    EXPECT_EQ(load({"--database", "postgresql://k@db/kestrun"}).effectiveDatabase(),
              "postgresql://k@db/kestrun");
    EXPECT_EQ(load({"--database", "/var/lib/k.db"}).effectiveDatabase(), "sqlite:/var/lib/k.db");
    EXPECT_EQ(load({"--data-dir", "/srv/k"}).effectiveDatabase(), "sqlite:/srv/k/kestrun.db");
}

TEST(Config, UploadLimit) {
    EXPECT_EQ(load({}).max_upload_bytes, 25u * 1024 * 1024);
    EXPECT_EQ(load({"--max-upload-bytes", "4096"}).max_upload_bytes, 4096u);
    EXPECT_EQ(load({}, {{"KESTRUN_MAX_UPLOAD_BYTES", "1000"}}).max_upload_bytes, 1000u);
    // A number with a unit is refused as a whole; reading only its leading digits would give a
    // limit of 25 bytes.
    EXPECT_THROW(load({"--max-upload-bytes", "25MB"}), ConfigError);
    EXPECT_EQ(load({"--data-dir", "/srv/k"}).uploadsDir(), "/srv/k/uploads");
}

TEST(Config, UploadSweep) {
    auto defaults = load({});
    // Ten minutes, 600000 ms; the grace time below is an hour, 3600000 ms.
    EXPECT_EQ(defaults.upload_sweep_interval_ms, 10u * 60 * 1000);
    EXPECT_EQ(defaults.upload_sweep_grace_ms, 60u * 60 * 1000);
    auto quick = load({"--upload-sweep-interval-ms", "200"}, {{"KESTRUN_UPLOAD_SWEEP_GRACE_MS", "2000"}});
    EXPECT_EQ(quick.upload_sweep_interval_ms, 200u);
    EXPECT_EQ(quick.upload_sweep_grace_ms, 2000u);
    // A sweep that never rests, or a grace time in which no upload reaches its message, is refused.
    EXPECT_THROW(load({"--upload-sweep-interval-ms", "0"}), ConfigError);
    EXPECT_THROW(load({"--upload-sweep-grace-ms", "999"}), ConfigError);
    EXPECT_THROW(load({"--upload-sweep-grace-ms", "eine Stunde"}), ConfigError);
}

TEST(Config, ClusterSettings) {
    // The node below needs this database, because a bus combined with the default SQLite file is
    // refused.
    const std::string postgres = "postgresql://k@db/kestrun";
    auto alone = load({});
    EXPECT_TRUE(alone.redis.empty());
    EXPECT_EQ(alone.spoolDir(), "data/spool");
    // A server by itself shares its spool with no other node, so a leftover file there needs no
    // waiting time before it counts as abandoned.
    EXPECT_EQ(alone.abandonedUploadAge(), std::chrono::hours(0));
    auto node = load({"--database", postgres, "--redis", "redis://bus:6379", "--upload-dir", "/shared/up",
                      "--node-expiry-ms", "1500"});
    EXPECT_EQ(node.redis, "redis://bus:6379");
    EXPECT_EQ(node.node_expiry_ms, 1500u);
    // Files arrive beside the shared folder's files, so keeping one is a rename on the same file system.
    EXPECT_EQ(node.uploadsDir(), "/shared/up");
    EXPECT_EQ(node.spoolDir(), "/shared/up/.spool");
    // Another node may be receiving into the shared spool while this one starts.
    EXPECT_EQ(node.abandonedUploadAge(), std::chrono::hours(24));
    EXPECT_THROW(load({"--redis", "redis://bus:6379"}), ConfigError);  // an SQLite file is one node's
    // The expiry has a lower bound: 1500 passes above, while 10 is refused although it is a valid
    // number.
    EXPECT_THROW(load({"--node-expiry-ms", "10"}), ConfigError);
}

TEST(Config, SocketQueueLimit) {
    TempFolder folder;
    auto file = folder.path() / "queue.toml";
    std::ofstream(file) << "socket_queue_limit = 64\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> environment;
        std::size_t limit;
    };
    // Every source gives a different number, so the value that comes out shows which source was
    // read: 64 from the file, but 2 once a flag stands beside it.
    const std::vector<Case> cases = {
        {"default", {}, {}, 1024},
        {"flag", {"--socket-queue-limit", "8"}, {}, 8},
        {"environment", {}, {{"KESTRUN_SOCKET_QUEUE_LIMIT", "16"}}, 16},
        {"file", {"--config", file.string()}, {}, 64},
        {"flag over file", {"--config", file.string(), "--socket-queue-limit", "2"}, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.args, c.environment).socket_queue_limit, c.limit);
    }
    // Zero is below the smallest limit, -1 must not wrap round to a huge unsigned value, and 12k
    // must not pass as 12.
    for (const char* bad : {"0", "-1", "viele", "12k"}) {
        EXPECT_THROW(load({"--socket-queue-limit", bad}), ConfigError) << bad;
    }
}

TEST(Config, RefusesUnusableSettings) {
    TempFolder folder;
    auto file = folder.path() / "bad.toml";
    // The misspelt key is the point: an unknown key is an error, since ignoring it would leave the
    // default address in use without a word.
    std::ofstream(file) << "listn = \"127.0.0.1:1\"\n";
    EXPECT_THROW(load({"--config", file.string()}), ConfigError);
    EXPECT_THROW(load({"--io-threads", "viele"}), ConfigError);
    // An address without a port is refused, and so is the next one, whose port lies above 65535.
    EXPECT_THROW(load({"--listen", "127.0.0.1"}), ConfigError);
    EXPECT_THROW(load({}, {{"KESTRUN_LISTEN", "127.0.0.1:99999"}}), ConfigError);
    EXPECT_THROW(load({"--no-such-flag"}), ConfigError);
    // A file that was asked for must exist; falling back to the defaults would hide the mistake.
    EXPECT_THROW(load({"--config", (folder.path() / "missing.toml").string()}), ConfigError);
}

TEST(Config, HelpListsEverySetting) {
    const char* argv[] = {"kestrun-server", "--help"};
    auto result = loadConfig(2, argv, {});
    // ASSERT rather than EXPECT, as the message is worth searching only if loadConfig asked to end
    // the program.
    ASSERT_TRUE(result.exit);
    for (const char* flag :
         {"--listen", "--data-dir", "--database", "--web-root", "--public-url", "--smtp", "--config",
          "KESTRUN_SMTP", "--socket-queue-limit", "KESTRUN_SOCKET_QUEUE_LIMIT", "--header-timeout-ms",
          "--auth-timeout-ms", "--unauthenticated-connections-per-address"}) {
        EXPECT_NE(result.message.find(flag), std::string::npos) << flag;
    }
}

TEST(Config, LinkPreviewAdmitsNoPrivateRangeUnlessConfigured) {
    EXPECT_TRUE(load({}).link_preview_allow.empty());
    // The list is split at commas and the blank after a comma is dropped, so the second range
    // compares equal without it.
    EXPECT_EQ(load({"--link-preview-allow", "127.0.0.0/8, fd00::/8"}).link_preview_allow,
              (std::vector<std::string>{"127.0.0.0/8", "fd00::/8"}));
    EXPECT_EQ(load({}, {{"KESTRUN_LINK_PREVIEW_ALLOW", "10.0.0.0/8"}}).link_preview_allow,
              (std::vector<std::string>{"10.0.0.0/8"}));
    // A host name is no range, an IPv4 prefix ends at 32, and one bad entry refuses the whole list
    // even after a good one.
    for (const char* bad : {"localhost", "10.0.0.0/33", "127.0.0.0/8,nope"}) {
        EXPECT_THROW(load({"--link-preview-allow", bad}), ConfigError) << bad;
    }
}

TEST(Config, VoiceServerSettings) {
    // Leaving out all three voice settings is valid, whereas a key or a secret without the other
    // is refused, as VoiceSecretFromAFile shows.
    auto none = load({});
    EXPECT_TRUE(none.voice_url.empty());
    EXPECT_TRUE(none.voice_api_key.empty());
    EXPECT_TRUE(none.voice_api_secret.empty());

    auto flags = load({"--voice-url", "wss://voice.example", "--voice-api-key", "key-flag",
                       "--voice-api-secret", "secret-flag"});
    EXPECT_EQ(flags.voice_url, "wss://voice.example");
    EXPECT_EQ(flags.voice_api_key, "key-flag");
    EXPECT_EQ(flags.voice_api_secret, "secret-flag");

    auto environment = load({}, {{"KESTRUN_VOICE_URL", "ws://127.0.0.1:7880"},
                                 {"KESTRUN_VOICE_API_KEY", "key-env"},
                                 {"KESTRUN_VOICE_API_SECRET", "secret-env"}});
    EXPECT_EQ(environment.voice_url, "ws://127.0.0.1:7880");
    EXPECT_EQ(environment.voice_api_key, "key-env");
    EXPECT_EQ(environment.voice_api_secret, "secret-env");

    TempFolder folder;
    auto file = folder.path() / "kestrun.toml";
    std::ofstream(file) << "voice_url = \"wss://toml.example\"\nvoice_api_key = \"key-toml\"\n"
                           "voice_api_secret = \"secret-toml\"\n";
    auto fromToml = load({"--config", file.string()});
    EXPECT_EQ(fromToml.voice_url, "wss://toml.example");
    EXPECT_EQ(fromToml.voice_api_key, "key-toml");
    EXPECT_EQ(fromToml.voice_api_secret, "secret-toml");
    // The key still comes from the file while the flag replaces the secret, so the two halves of
    // the pair may have different sources.
    EXPECT_EQ(load({"--config", file.string(), "--voice-api-secret", "secret-flag"}).voice_api_secret,
              "secret-flag");
}

TEST(Config, VoiceSecretFromAFile) {
    TempFolder folder;
    auto secretFile = folder.path() / "voice-secret";
    // Only the first line counts, and its carriage return must go too, or a file with Windows line
    // ends would yield a secret with an extra character.
    std::ofstream(secretFile) << "secret-from-file\r\nsecond line is ignored\n";
    auto config = load({"--voice-api-key", "k", "--voice-api-secret-file", secretFile.string()});
    EXPECT_EQ(config.voice_api_secret, "secret-from-file");
    EXPECT_EQ(
        load({}, {{"KESTRUN_VOICE_API_KEY", "k"}, {"KESTRUN_VOICE_API_SECRET_FILE", secretFile.string()}})
            .voice_api_secret,
        "secret-from-file");

    auto emptyFile = folder.path() / "empty";
    // The first line is blank, so the file counts as empty; the text below it must be neither used
    // as the secret nor quoted in the error.
    std::ofstream(emptyFile) << "\nsecret-on-line-two\n";
    // Refused: a secret and a file from any two sources, an unreadable or empty file, a key without a
    // secret and a secret without a key. No message repeats the secret.
    const std::vector<std::pair<std::vector<std::string>, std::map<std::string, std::string>>> refused = {
        {{"--voice-api-key", "k", "--voice-api-secret", "secret-flag", "--voice-api-secret-file",
          secretFile.string()},
         {}},
        {{"--voice-api-key", "k", "--voice-api-secret-file", secretFile.string()},
         {{"KESTRUN_VOICE_API_SECRET", "secret-env"}}},
        {{"--voice-api-key", "k", "--voice-api-secret-file", (folder.path() / "missing").string()}, {}},
        {{"--voice-api-key", "k", "--voice-api-secret-file", emptyFile.string()}, {}},
        {{"--voice-api-key", "k"}, {}},
        {{"--voice-api-secret", "secret-flag"}, {}},
        {{"--voice-api-secret-file", secretFile.string()}, {}},
    };
    for (const auto& [args, environment] : refused) {
        SCOPED_TRACE(args.back());
        // Caught by hand because the message has to be examined as well as the type. If load()
        // returns, ADD_FAILURE reports the case, which would otherwise pass unnoticed.
        try {
            load(args, environment);
            ADD_FAILURE() << "accepted";
        } catch (const ConfigError& error) {
            std::string message = error.what();
            // The message has to name the setting at fault, so that leaving out the secret does
            // not leave the reader without a hint.
            EXPECT_NE(message.find("voice-api"), std::string::npos) << message;
            for (const char* secret : {"secret-flag", "secret-env", "secret-from-file", "secret-on-line-two"})
                EXPECT_EQ(message.find(secret), std::string::npos) << message;
        }
    }
}

TEST(Config, HelpShowsNoVoiceSecret) {
    // The secret is given by flag and by environment, without a key. That combination is refused
    // elsewhere, yet --help must still return its text, and neither value may appear in it, for
    // instance as a shown default.
    const char* argv[] = {"kestrun-server", "--voice-api-secret", "sehr-geheim-123", "--help"};
    auto result = loadConfig(4, argv, {{"KESTRUN_VOICE_API_SECRET", "env-geheim-456"}});
    ASSERT_TRUE(result.exit);
    for (const char* flag : {"--voice-url", "--voice-api-key", "--voice-api-secret",
                             "--voice-api-secret-file", "KESTRUN_VOICE_API_SECRET_FILE"}) {
        EXPECT_NE(result.message.find(flag), std::string::npos) << flag;
    }
    EXPECT_EQ(result.message.find("sehr-geheim-123"), std::string::npos);
    EXPECT_EQ(result.message.find("env-geheim-456"), std::string::npos);
}

TEST(Config, LimitsOfUseAndTheirWindows) {
    TempFolder folder;
    auto file = folder.path() / "limits.toml";
    std::ofstream(file) << "message_rate = 5\nfriend_request_rate_window_ms = 60000\n";
    auto defaults = load({});
    // A rate is read together with its window: 30 messages in 10000 ms, that is, thirty in ten
    // seconds.
    EXPECT_EQ(defaults.message_rate, 30u);
    EXPECT_EQ(defaults.message_rate_window_ms, 10000u);
    EXPECT_EQ(defaults.upload_rate, 20u);
    EXPECT_EQ(defaults.link_preview_rate, 60u);
    EXPECT_EQ(defaults.friend_request_rate_window_ms, 600000u);
    EXPECT_EQ(defaults.gateway_frame_rate, 200u);
    EXPECT_EQ(defaults.gateway_connections_per_user, 10u);

    // Three sources feed one configuration here, each setting a different limit. An upload rate of
    // 0 is accepted and kept as 0, not replaced by the default of 20.
    auto fromFile = load({"--config", file.string(), "--upload-rate", "0"},
                         {{"KESTRUN_GATEWAY_CONNECTIONS_PER_USER", "3"}});
    EXPECT_EQ(fromFile.message_rate, 5u);
    EXPECT_EQ(fromFile.friend_request_rate_window_ms, 60000u);
    EXPECT_EQ(fromFile.upload_rate, 0u);
    EXPECT_EQ(fromFile.gateway_connections_per_user, 3u);

    // Unlike a rate, a window may not be zero, and 99 ms is still too short.
    for (const char* window : {"0", "99", "kurz"}) {
        EXPECT_THROW(load({"--message-rate-window-ms", window}), ConfigError) << window;
        EXPECT_THROW(load({"--gateway-frame-rate-window-ms", window}), ConfigError) << window;
    }
    EXPECT_THROW(load({"--link-preview-rate", "-1"}), ConfigError);
}

TEST(Config, TimeLimitsAndTheBoundOfConnectionsNotSignedIn) {
    auto defaults = load({});
    EXPECT_EQ(defaults.header_timeout_ms, 10000u);
    EXPECT_EQ(defaults.auth_timeout_ms, 10000u);
    EXPECT_EQ(defaults.unauthenticated_connections_per_address, 64u);

    // Zero is a valid bound for the connections, while the two time limits refuse it below.
    auto given = load({"--header-timeout-ms", "1000", "--unauthenticated-connections-per-address", "0"},
                      {{"KESTRUN_AUTH_TIMEOUT_MS", "1500"}});
    EXPECT_EQ(given.header_timeout_ms, 1000u);
    EXPECT_EQ(given.auth_timeout_ms, 1500u);
    EXPECT_EQ(given.unauthenticated_connections_per_address, 0u);

    for (const char* bad : {"0", "99", "zehn"}) {
        EXPECT_THROW(load({"--header-timeout-ms", bad}), ConfigError) << bad;
        EXPECT_THROW(load({"--auth-timeout-ms", bad}), ConfigError) << bad;
    }
    EXPECT_THROW(load({"--unauthenticated-connections-per-address", "-1"}), ConfigError);
}

// Repeated flags add up instead of the last one winning, and the order given is kept. A comma list
// in one flag and an array in the file lead to the same kind of list.
TEST(Config, TrustedProxiesFromRepeatedFlagsOrALists) {
    TempFolder folder;
    auto file = folder.path() / "proxies.toml";
    std::ofstream(file) << "trusted_proxy = [\"10.0.0.0/8\", \"::1\"]\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> environment;
        std::vector<std::string> proxies;
    };
    const std::vector<Case> cases = {
        {"none by default", {}, {}, {}},
        {"repeated flag",
         {"--trusted-proxy", "127.0.0.1", "--trusted-proxy", "192.168.0.0/16"},
         {},
         {"127.0.0.1", "192.168.0.0/16"}},
        {"list in a flag", {"--trusted-proxy", "127.0.0.1, fd00::/8"}, {}, {"127.0.0.1", "fd00::/8"}},
        {"environment", {}, {{"KESTRUN_TRUSTED_PROXY", "172.16.0.0/12"}}, {"172.16.0.0/12"}},
        {"file", {"--config", file.string()}, {}, {"10.0.0.0/8", "::1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.args, c.environment).trusted_proxies, c.proxies);
    }
    // The last entry pairs a valid address with a bad one: the list is refused as a whole, not
    // shortened to its valid part.
    for (const char* bad : {"proxy.example", "10.0.0.0/40", "127.0.0.1,nope"}) {
        EXPECT_THROW(load({"--trusted-proxy", bad}), ConfigError) << bad;
    }
}

TEST(ThreadCounts, FollowTheProcessorsAndStayBounded) {
    struct Case {
        unsigned processors, io, workers, pool;
    };
    // The I/O threads equal the processors, held between 1 and 16; the workers are four times
    // that, and the pool equals the workers up to 16. So 15 processors give 15, 60 and 16, while
    // 64 and 4096 both give 16, 64 and 16. A count of 0 is treated as 1.
    const std::vector<Case> cases = {
        {0, 1, 4, 4},     {1, 1, 4, 4},     {2, 2, 8, 8},       {4, 4, 16, 16},
        {15, 15, 60, 16}, {64, 16, 64, 16}, {4096, 16, 64, 16},
    };
    for (const auto& c : cases) {
        auto counts = kestrun::config::defaultThreadCounts(c.processors);
        EXPECT_EQ(counts.io_threads, c.io) << c.processors;
        EXPECT_EQ(counts.worker_threads, c.workers) << c.processors;
        EXPECT_EQ(counts.database_pool, c.pool) << c.processors;
    }
}

TEST(ThreadCounts, ReadTheCgroupQuota) {
    struct Case {
        const char* line;
        std::optional<unsigned> processors;
    };
    // A line holds a quota and a period, and their quotient is rounded up: 150000 / 100000 is 1.5
    // and gives 2, 50000 / 100000 gives 1. The word max means no quota. A missing or extra field,
    // text in place of a number, or a period of 0, which could not be divided by, gives no value;
    // a line end does no harm.
    const std::vector<Case> cases = {
        {"max 100000", std::nullopt}, {"200000 100000", 2u},      {"150000 100000\n", 2u},
        {"50000 100000", 1u},         {"", std::nullopt},         {"100000", std::nullopt},
        {"abc 100000", std::nullopt}, {"100000 0", std::nullopt}, {"100000 100000 extra", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kestrun::config::cpuQuotaProcessors(c.line), c.processors) << c.line;
}

TEST(ThreadCounts, SettingsWinAndThePoolFollowsTheWorkers) {
    // The exact defaults depend on the machine running the test, so only their bounds and the
    // relation between pool and workers are checked.
    auto defaults = load({});
    EXPECT_GE(defaults.io_threads, 1u);
    EXPECT_LE(defaults.io_threads, 16u);
    EXPECT_LE(defaults.worker_threads, 64u);
    EXPECT_LE(defaults.database_pool, 16u);
    EXPECT_LE(defaults.database_pool, defaults.worker_threads);

    // With the pool left unset, it is sized from the chosen number of workers, not from the
    // processors: 3 workers give 3 connections.
    auto fewWorkers = load({"--worker-threads", "3"});
    EXPECT_EQ(fewWorkers.worker_threads, 3u);
    EXPECT_EQ(fewWorkers.database_pool, 3u);

    // The bound of 16 applies to the default pool alone; a pool of 30 that was asked for is kept.
    auto chosen = load({"--io-threads", "2", "--worker-threads", "40", "--database-pool", "30"});
    EXPECT_EQ(chosen.io_threads, 2u);
    EXPECT_EQ(chosen.worker_threads, 40u);
    EXPECT_EQ(chosen.database_pool, 30u);
}
