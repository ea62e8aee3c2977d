/*
 * Runs whole update passes against a real HTTPS server on the loopback address and checks what
 * they log, which events they send and what they leave in the pending slot. The server process is
 * shared by the suite, while client, slot, events and log are made anew for each test. A test
 * writes a manifest into the server's folder, runs a pass on its URL and then inspects the
 * recorders. The last two tests cover installing from the slot through the bridge commands, and
 * starting and stopping the periodic loop.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <fstream>
#include <iterator>

#include "TempFolder.hpp"
#include "core/BridgeCommands.hpp"
#include "core/CurlHttpClient.hpp"
#include "core/UpdateCycle.hpp"
#include "core/UpdateLoop.hpp"
#include "platform/linux/LinuxUpdateInstaller.hpp"

extern char** environ;

using namespace kestrun::host;
namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// sodium_base64_ENCODED_LEN counts the terminating NUL, which pop_back() removes again: 3 input
// bytes reserve 5 characters and leave 4.
std::string base64(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
}

const fs::path kFixtures = KESTRUN_HOST_FIXTURES;
const fs::path kSupport = KESTRUN_HOST_TEST_SUPPORT;

/// The HTTPS update server of host/tests/support, with a certificate from a CA made for this run.
class UpdateServer {
  public:
    // Returns only once the child has printed its port, so url() is usable as soon as the object
    // exists. The certificates and the served folder must exist before the child starts, since its
    // arguments point at them.
    UpdateServer() {
        std::string makeCa = (kSupport / "make-test-ca.sh").string() + " " + (folder.path() / "ca").string();
        if (std::system(makeCa.c_str()) != 0) throw std::runtime_error("test CA not made");
        fs::create_directories(root());
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout becomes the write end of the pipe, which is how the port gets back to
        // this process.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args{"python3", (kSupport / "update_server.py").string(),
                                      "--root",  root().string(),
                                      "--cert",  (folder.path() / "ca" / "server.pem").string(),
                                      "--key",   (folder.path() / "ca" / "server.key").string(),
                                      "--log",   log().string()};
        // argv holds pointers into the strings of args, so args must stay unchanged until the
        // spawn call; posix_spawnp needs the closing null pointer.
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) {
            throw std::runtime_error("python3 not started");
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to drop its own write end. Otherwise the read below would never see end
        // of file if the child exits without printing a line, and the test would hang.
        close(out[1]);
        // Reads byte by byte up to the first newline; that line is the port. End of file or a read
        // error also ends the loop, and an empty line is then reported as a failure.
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        port_ = line;
        if (port_.empty()) throw std::runtime_error("update server gave no port");
    }
    ~UpdateServer() {
        // Waiting after the signal reaps the child and makes sure it is gone before the member
        // folder, destroyed after this body, deletes the files it serves.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    // The path may carry a query, such as "package.bin?status=404", with which a test asks the
    // server for special behaviour.
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + port_ + "/" + path; }
    fs::path root() const { return folder.path() / "www"; }
    fs::path log() const { return folder.path() / "requests.log"; }
    std::string caBundle() const { return (folder.path() / "ca" / "ca.pem").string(); }

    TempFolder folder;

  private:
    pid_t pid_ = 0;
    std::string port_;
};

struct RecordedEvent {
    std::string name;
    json::value payload;
};

// Keeps events in the order they were sent. Each payload is parsed on arrival, so a payload that
// is not valid JSON throws inside emit() instead of being recorded.
class RecordingEvents : public EventSink {
  public:
    bool emit(const std::string& event, const std::string& payloadJson) override {
        events.push_back({event, json::parse(payloadJson)});
        return true;
    }
    // Returns copies in sending order, so the result stays usable after events is cleared.
    std::vector<RecordedEvent> named(const std::string& name) const {
        std::vector<RecordedEvent> found;
        for (const auto& event : events) {
            if (event.name == name) found.push_back(event);
        }
        return found;
    }
    std::vector<RecordedEvent> events;
};

// Keeps normal and error lines apart, so a test can demand that one of them stays empty. Assigning
// {} resets both.
class RecordingLog : public UpdateLog {
  public:
    void out(const std::string& line) override { outLines.push_back(line); }
    void error(const std::string& line) override { errorLines.push_back(line); }
    std::vector<std::string> outLines, errorLines;
};

using Lines = std::vector<std::string>;

}  // namespace

class UpdateCycleTest : public testing::Test {
  protected:
    // Runs once, before the first fixture object is built; the fixture's http_ member already
    // reads server_ for its CA file.
    static void SetUpTestSuite() {
        server_ = new UpdateServer();
        fs::copy_file(kFixtures / "package.bin", server_->root() / "package.bin");
        std::string tampered = read(kFixtures / "package.bin");
        // Flips a single bit of the first byte. The length stays the same, so the download itself
        // succeeds and only the check against the original's signature can fail.
        tampered[0] ^= 0x20;
        std::ofstream(server_->root() / "tampered.bin", std::ios::binary) << tampered;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    /// Serves a manifest offering `version` at `packagePath` with the fixture's signature.
    std::string manifest(const std::string& name, const std::string& version,
                         const std::string& packagePath) {
        json::object body{{"version", version},
                          {"notes", "Test"},
                          {"platforms",
                           {{"linux-x86_64",
                             {{"url", server_->url(packagePath)},
                              {"signature", base64(read(kFixtures / "package.bin.minisig"))}}}}}};
        // The temporary stream is closed at the end of this statement, so the manifest is
        // completely written before its URL is handed out. Using a name again overwrites the
        // earlier manifest.
        std::ofstream(server_->root() / name) << json::serialize(body);
        return server_->url(name);
    }

    // Each call builds a new UpdateCycle with 0.1.37 as the running version. What carries over
    // between two calls in one test is held in slot_, events_ and log_.
    void runCycle(const std::string& endpoint) {
        UpdaterSettings settings{endpoint, base64(read(kFixtures / "key.pub")), "0.1.37", "linux-x86_64"};
        UpdateCycle(settings, http_, slot_, events_, log_).run();
    }

    static UpdateServer* server_;
    // Trusts the CA made for this run, without which the server's certificate would not verify.
    CurlHttpClient http_{server_->caBundle()};
    PendingUpdateSlot slot_;
    RecordingEvents events_;
    RecordingLog log_;
};

UpdateServer* UpdateCycleTest::server_ = nullptr;

TEST_F(UpdateCycleTest, NoNewerVersionLogsAndSendsNothing) {
    // Covers an equal version, a lower one, a pre-release of the running version and one differing
    // only in build metadata; none of them counts as newer.
    for (const char* version : {"0.1.37", "0.1.36", "0.1.37-rc.1", "0.1.37+build.9"}) {
        // The log is reset for each version, while events_ and slot_ collect over all four passes
        // and are checked once after the loop.
        log_ = {};
        runCycle(manifest("same.json", version, "package.bin"));
        EXPECT_EQ(log_.outLines, Lines{"Kein Update verfuegbar, Kestrun ist aktuell."}) << version;
        EXPECT_TRUE(log_.errorLines.empty()) << version;
    }
    EXPECT_TRUE(events_.events.empty());
    EXPECT_TRUE(slot_.empty());
}

TEST_F(UpdateCycleTest, ANewerSignedPackageIsDownloadedVerifiedAndStored) {
    // The server is shared with the other tests, so its request log is cleared here; the
    // comparison at the end expects exactly the two requests of this pass.
    fs::remove(server_->log());
    runCycle(manifest("newer.json", "0.1.38", "package.bin"));

    EXPECT_EQ(log_.outLines, (Lines{"Update verfuegbar: 0.1.37 -> 0.1.38",
                                    "Update im Hintergrund geladen, bereit zur Installation."}));
    EXPECT_TRUE(log_.errorLines.empty()) << log_.errorLines.front();
    const std::string package = read(kFixtures / "package.bin");
    auto progress = events_.named("update-progress");
    ASSERT_GE(progress.size(), 2U) << "the server sends the package in three pieces";
    std::uint64_t previous = 0;
    // "downloaded" is a running total, not the size of a piece: it must rise with each event and
    // end at the package size, while "total" is the full size from the first event on.
    for (const auto& event : progress) {
        auto downloaded = event.payload.at("downloaded").to_number<std::uint64_t>();
        EXPECT_GT(downloaded, previous);
        previous = downloaded;
        EXPECT_EQ(event.payload.at("total").to_number<std::uint64_t>(), package.size());
    }
    EXPECT_EQ(previous, package.size());
    ASSERT_EQ(events_.events.back().name, "update-ready");
    EXPECT_EQ(events_.events.back().payload, json::value("0.1.38"));
    // Together with the check on the last event, this proves that nothing but progress events came
    // before the single "update-ready".
    EXPECT_EQ(events_.events.size(), progress.size() + 1);

    // take() hands the package out of the slot together with the offer it came from.
    auto stored = slot_.take();
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->bytes.begin(), stored->bytes.end()), package);
    EXPECT_EQ(stored->offer.version.text(), "0.1.38");
    EXPECT_EQ(stored->offer.notes, "Test");
    // The log's exact text also fixes the order, manifest before package, and the different Accept
    // header of each request.
    EXPECT_EQ(read(server_->log()), "/newer.json accept=*/*\n/package.bin accept=application/octet-stream\n");
}

// The first pass fills the slot with 0.1.38. The second offers 0.1.39 with altered bytes and must
// leave the slot as it was.
TEST_F(UpdateCycleTest, ABadSignatureSendsAnErrorAndKeepsTheStoredPackage) {
    runCycle(manifest("good.json", "0.1.38", "package.bin"));
    ASSERT_FALSE(slot_.empty());
    events_.events.clear();
    log_ = {};

    runCycle(manifest("bad.json", "0.1.39", "tampered.bin"));

    // Progress events show that the package was really transferred, so the error comes from the
    // signature check and not from the download.
    EXPECT_FALSE(events_.named("update-progress").empty());
    ASSERT_EQ(events_.events.back().name, "update-error");
    EXPECT_EQ(events_.events.back().payload, json::value("Signatur des Update-Pakets ist ungültig"));
    EXPECT_TRUE(events_.named("update-ready").empty());
    // The "geladen" line appears even here, because it is logged once the bytes have arrived and
    // before the signature is judged.
    EXPECT_EQ(log_.outLines, (Lines{"Update verfuegbar: 0.1.37 -> 0.1.39",
                                    "Update im Hintergrund geladen, bereit zur Installation."}));
    EXPECT_EQ(log_.errorLines,
              Lines{"Update-Download fehlgeschlagen: Signatur des Update-Pakets ist ungültig"});
    auto kept = slot_.take();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->offer.version.text(), "0.1.38");
}

// A missing length is no error: "total" is sent as JSON null and the pass still ends with
// "update-ready".
TEST_F(UpdateCycleTest, WithoutContentLengthTheTotalIsNull) {
    runCycle(manifest("nolength.json", "0.1.38", "package.bin?length=no"));
    auto progress = events_.named("update-progress");
    ASSERT_FALSE(progress.empty());
    for (const auto& event : progress) EXPECT_TRUE(event.payload.at("total").is_null()) << event.payload;
    EXPECT_EQ(events_.events.back().name, "update-ready");
}

// The manifest is fine and only the package request fails. The offer is therefore logged, but no
// progress is sent and the slot stays empty.
TEST_F(UpdateCycleTest, AFailedDownloadNamesTheStatus) {
    runCycle(manifest("missing.json", "0.1.38", "package.bin?status=404"));
    EXPECT_TRUE(events_.named("update-progress").empty());
    ASSERT_EQ(events_.events.size(), 1U);
    EXPECT_EQ(events_.events[0].name, "update-error");
    EXPECT_EQ(events_.events[0].payload, json::value("Download request failed with status: 404"));
    EXPECT_EQ(log_.outLines, Lines{"Update verfuegbar: 0.1.37 -> 0.1.38"});
    EXPECT_EQ(log_.errorLines,
              Lines{"Update-Download fehlgeschlagen: Download request failed with status: 404"});
    EXPECT_TRUE(slot_.empty());
}

// Failures before an offer is known reach only the error log. A download failure, by contrast,
// also sends "update-error".
TEST_F(UpdateCycleTest, CheckFailuresAreLoggedWithoutEvents) {
    const std::string manifestUrl = manifest("any.json", "0.1.38", "package.bin");
    struct Case {
        std::string endpoint;
        std::string caBundle;
        std::string errorStart;
    };
    // In order: a missing manifest, a CA file that does not exist, a port with no server, a
    // redirect from https to http, a plain http address and an empty address. The last two are
    // refused as settings, hence their different wording.
    const Case cases[] = {
        {server_->url("nothing-here.json"), server_->caBundle(),
         "Update-Check fehlgeschlagen: Download request failed with status: 404"},
        {manifestUrl, "/nonexistent/ca.pem", "Update-Check fehlgeschlagen: "},
        {"https://127.0.0.1:1/latest.json", server_->caBundle(), "Update-Check fehlgeschlagen: "},
        {server_->url("r.json?redirect=http://127.0.0.1:1/latest.json"), server_->caBundle(),
         "Update-Check fehlgeschlagen: Unsupported protocol"},
        {"http://127.0.0.1:1/latest.json", server_->caBundle(),
         "Updater konnte nicht initialisiert werden: Update-Adresse muss https verwenden: "
         "http://127.0.0.1:1/latest.json"},
        {"", server_->caBundle(),
         "Updater konnte nicht initialisiert werden: keine Update-Adresse eingestellt"},
    };
    for (const auto& c : cases) {
        // Client and log are made per case, as the CA file differs and each case must give exactly
        // one error line. events_ and slot_ are shared and must still be empty after the loop.
        CurlHttpClient http(c.caBundle);
        RecordingLog log;
        UpdaterSettings settings{c.endpoint, base64(read(kFixtures / "key.pub")), "0.1.37", "linux-x86_64"};
        UpdateCycle(settings, http, slot_, events_, log).run();
        ASSERT_EQ(log.errorLines.size(), 1U) << c.endpoint;
        // Only the start is compared, because in some cases the rest is detail from the transfer
        // that the test does not fix.
        EXPECT_TRUE(log.errorLines[0].starts_with(c.errorStart)) << log.errorLines[0];
        EXPECT_TRUE(log.outLines.empty());
    }
    EXPECT_TRUE(events_.events.empty());
    EXPECT_TRUE(slot_.empty());
}

// The first install empties the slot even though the installer refuses the package, so the second
// attempt reports that no update is ready instead of repeating the first error.
TEST_F(UpdateCycleTest, TheSecondInstallFindsNoUpdate) {
    runCycle(manifest("install.json", "0.1.38", "package.bin"));
    ASSERT_FALSE(slot_.empty());

    TempFolder install;
    LinuxUpdateInstaller installer({install.path(), "kestrun", std::nullopt}, {}, {});
    CaptureSlot captureSlot;
    class NoCapture : public CaptureProcess {
        Outcome<fs::path> resourceFolder() const override { return fs::path("/nonexistent"); }
        std::optional<fs::path> findProgram(const fs::path&) const override { return std::nullopt; }
        Outcome<CaptureChild> start(const fs::path&, const ScreenshareArguments&) override {
            return CaptureChild{};
        }
        void stop(const CaptureChild&) override {}
    } noCapture;
    CaptureCommands capture(captureSlot, noCapture);
    BridgeCommands commands(capture, slot_, installer);

    // The fixture package is neither an AppImage nor a tarball, so the installer step refuses it.
    auto first = commands.run("install_pending_update", "{}");
    EXPECT_FALSE(first.ok);
    EXPECT_EQ(
        first.value,
        "Update konnte nicht installiert werden: unbekanntes Paketformat (erwartet AppImage oder .tar.gz)");
    auto second = commands.run("install_pending_update", "{}");
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.value, "Kein Update bereit");
}

// With an interval of an hour, a pass seen within 30 seconds can only be the immediate one, and a
// stop() that waited for the interval would stall the test.
TEST(UpdateLoop, RunsAPassAtOnceAndStopsWithoutWaitingForTheInterval) {
    std::mutex mutex;
    std::condition_variable ran;
    int passes = 0;
    // The mutex, condition variable and counter are declared before the loop, so they outlive it
    // and the callback's references stay valid.
    UpdateLoop loop(
        [&] {
            std::lock_guard lock(mutex);
            ++passes;
            ran.notify_all();
        },
        std::chrono::seconds(3600));
    loop.start();
    {
        // The predicate covers a pass that finished before the wait began. The scope releases the
        // mutex before stop(), so a pass in progress could still take it and end.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(ran.wait_for(lock, std::chrono::seconds(30), [&] { return passes == 1; }));
    }
    loop.stop();
    EXPECT_EQ(passes, 1);
}
