/*
 * Runs the updater from manifest to stored package against a local HTTPS server in a child
 * process. A test writes a signed manifest into the server's folder and passes its address to
 * UpdateCycle, which fetches it through CurlHttpClient, compares versions, checks the signature,
 * downloads the package and puts it into a PendingUpdateSlot. Events and log lines are recorded
 * and compared exactly where the text is the updater's own. The server and the signing key are
 * shared by the suite, while slot, events and log are new for each test. Tests that inspect the
 * server's request log delete it first.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <fstream>
#include <iterator>
#include <thread>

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

// A file that does not exist reads as an empty string. The tests rely on this after deleting the
// request log, when no new request has created it again. Within this namespace the name hides the
// system call, which is why the servers below write ::read.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string base64(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    // Drops the closing NUL that the encoded length includes: 10 bytes give 16 characters, but 17
    // places are reserved.
    out.pop_back();
    return out;
}

const fs::path kFixtures = KESTRUN_HOST_FIXTURES;
const fs::path kSupport = KESTRUN_HOST_TEST_SUPPORT;

/// The HTTPS update server of host/tests/support, with a certificate from a CA made for this run.
class UpdateServer {
  public:
    // Returns only after the child has printed its port on the first line of its output, so url()
    // can be used as soon as the object exists. A child that ends without printing a line leaves
    // the port empty, which is turned into an exception.
    UpdateServer() {
        std::string makeCa = (kSupport / "make-test-ca.sh").string() + " " + (folder.path() / "ca").string();
        if (std::system(makeCa.c_str()) != 0) throw std::runtime_error("test CA not made");
        fs::create_directories(root());
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the write end of the pipe, and the read end is
        // closed there because only the parent reads.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args{"python3", (kSupport / "update_server.py").string(),
                                      "--root",  root().string(),
                                      "--cert",  (folder.path() / "ca" / "server.pem").string(),
                                      "--key",   (folder.path() / "ca" / "server.key").string(),
                                      "--log",   log().string()};
        // argv points into the strings of args, so args must stay unchanged and alive until the
        // spawn call has returned. The closing null pointer marks the end of the list.
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) {
            throw std::runtime_error("python3 not started");
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its own write end before reading. Otherwise a child that dies
        // early would cause no end of file, and the loop below would wait forever.
        close(out[1]);
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        port_ = line;
        if (port_.empty()) throw std::runtime_error("update server gave no port");
    }
    ~UpdateServer() {
        // Waiting after the signal reaps the child and makes sure it has ended before the folder
        // member is destroyed, which takes the served files, the certificate and the log with it.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    // The path may carry a query, such as package.bin?length=no, with which a test asks the server
    // for a special answer.
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + port_ + "/" + path; }
    fs::path root() const { return folder.path() / "www"; }
    fs::path log() const { return folder.path() / "requests.log"; }
    std::string caBundle() const { return (folder.path() / "ca" / "ca.pem").string(); }

    TempFolder folder;

  private:
    pid_t pid_ = 0;
    std::string port_;
};

/// A minisign key made for this run, so the tests can sign the fixture package with any trusted comment.
class TestSigner {
  public:
    TestSigner() {
        // Must come before the key and random functions. A repeated call returns 1, so only a
        // negative result is a failure.
        if (sodium_init() < 0) throw std::runtime_error("libsodium");
        crypto_sign_keypair(publicKey_, secretKey_);
        randombytes_buf(keyId_, sizeof keyId_);
    }

    std::string publicKeyFile() const {
        // The key line holds 2 letters, the 8-byte key id and the 32-byte public key: 42 bytes, or
        // 56 base64 characters. The same id goes into the signatures, which lets a verifier tell a
        // foreign key from a bad signature.
        std::string key = "Ed" + std::string(reinterpret_cast<const char*>(keyId_), sizeof keyId_) +
                          std::string(reinterpret_cast<const char*>(publicKey_), sizeof publicKey_);
        return "untrusted comment: minisign public key\n" + base64(key) + "\n";
    }

    /// A pre-hashed minisign signature file of `data` with `trustedComment`.
    std::string signatureFile(const std::string& data, const std::string& trustedComment) const {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        // The package itself is not signed but its 64-byte hash, which is what the letters ED in
        // the signature line below announce, as opposed to Ed for the legacy form.
        crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(data.data()),
                           data.size(), nullptr, 0);
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, digest, sizeof digest, secretKey_);
        std::string raw(reinterpret_cast<const char*>(signature), sizeof signature);
        // The second signature covers the 64 raw signature bytes followed by the comment text,
        // without the key id or the "trusted comment: " label. This ties the comment to one
        // package: neither can be exchanged alone.
        std::string signedComment = raw + trustedComment;
        unsigned char global[crypto_sign_BYTES];
        crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(signedComment.data()),
                             signedComment.size(), secretKey_);
        return "untrusted comment: signature\n" +
               base64("ED" + std::string(reinterpret_cast<const char*>(keyId_), sizeof keyId_) + raw) +
               "\ntrusted comment: " + trustedComment + "\n" +
               base64(std::string(reinterpret_cast<const char*>(global), sizeof global)) + "\n";
    }

  private:
    unsigned char publicKey_[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey_[crypto_sign_SECRETKEYBYTES];
    unsigned char keyId_[8];
};

/// Plain HTTP on loopback that answers every request with `prefix` and then sends nothing more while the
/// connection stays open: a stalled update server.
class StallingServer {
  public:
    explicit StallingServer(std::string prefix) : prefix_(std::move(prefix)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is still 0, so the system picks a free one at bind and
        // getsockname fills in the chosen number. length goes in as the room available and comes
        // back as the size used.
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 8) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("stalling server not started");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                int client = accept(listener_, nullptr, nullptr);
                // accept fails once the destructor has shut down the listener, and that is how the
                // thread ends.
                if (client < 0) return;
                // Clients are kept open until the destructor runs, since closing one would show
                // the updater an end of the connection instead of a stall. Only this thread
                // touches the list until it is joined.
                clients_.push_back(client);
                char request[4096];
                // With an empty prefix the request is not even read: the connection is accepted
                // and stays silent. Otherwise the prefix is sent after the first piece of the
                // request has arrived.
                if (!prefix_.empty() && ::read(client, request, sizeof request) > 0) {
                    (void)::write(client, prefix_.data(), prefix_.size());
                }
            }
        });
    }
    ~StallingServer() {
        // The order matters: shutdown wakes the blocked accept, join waits for the thread to leave
        // its loop, and only then are the listener and the client list free to be closed.
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
        for (int client : clients_) close(client);
    }

    std::string url(const std::string& scheme) const {
        // The scheme only changes the address; the server speaks plain TCP either way. An https
        // client therefore waits for a TLS answer that does not come.
        return scheme + "://127.0.0.1:" + std::to_string(port_) + "/stall";
    }

  private:
    std::string prefix_;
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> clients_;
    std::thread thread_;
};

struct RecordedEvent {
    std::string name;
    json::value payload;
};

class RecordingEvents : public EventSink {
  public:
    bool emit(const std::string& event, const std::string& payloadJson) override {
        // Parsing here makes a payload that is not valid JSON throw, and lets tests compare values
        // instead of spelling.
        events.push_back({event, json::parse(payloadJson)});
        return true;
    }
    // Returns copies in the order in which they were sent, so tests can check that progress rises.
    std::vector<RecordedEvent> named(const std::string& name) const {
        std::vector<RecordedEvent> found;
        for (const auto& event : events) {
            if (event.name == name) found.push_back(event);
        }
        return found;
    }
    std::vector<RecordedEvent> events;
};

// Keeps normal and error lines apart, so a test can require that one of the two is empty.
// Assigning {} to the object clears both lists.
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
    static void SetUpTestSuite() {
        // Runs once, before the first fixture object is built. The key, the test CA and the server
        // then serve the whole suite, so files that tests write into the server's folder stay
        // there for the tests after them.
        signer_ = new TestSigner();
        server_ = new UpdateServer();
        fs::copy_file(kFixtures / "package.bin", server_->root() / "package.bin");
        std::string tampered = read(kFixtures / "package.bin");
        // Changes one bit and keeps the length. Manifests are signed for the untouched
        // package.bin, so offering this file gives a package that downloads completely and then
        // fails its signature.
        tampered[0] ^= 0x20;
        std::ofstream(server_->root() / "tampered.bin", std::ios::binary) << tampered;
    }
    static void TearDownTestSuite() {
        // Deleting the server stops the child process and removes its folder.
        delete server_;
        server_ = nullptr;
        delete signer_;
        signer_ = nullptr;
    }

    /// Serves a manifest offering `version` at `packageUrl` (a path on the update server or a whole
    /// address), signed with the trusted comment "version:<version>" unless another one is given.
    std::string manifest(const std::string& name, const std::string& version, const std::string& packageUrl,
                         std::optional<std::string> trustedComment = std::nullopt,
                         std::optional<std::uint64_t> size = std::nullopt) {
        // The signature is made for package.bin whatever packageUrl says, so an address with
        // another file behind it yields a mismatch. For version 0.1.38 the default trusted comment
        // is "version:0.1.38".
        const std::string signature = signer_->signatureFile(read(kFixtures / "package.bin"),
                                                             trustedComment.value_or("version:" + version));
        // An address containing "://" is used as it stands, which lets a manifest point to a
        // StallingServer; "package.bin?status=404" is completed with the update server's address.
        json::object package{
            {"url", packageUrl.find("://") == std::string::npos ? server_->url(packageUrl) : packageUrl},
            {"signature", base64(signature)}};
        // The size is written as given and need not be true, and without one the field is left out
        // entirely.
        if (size) package["size"] = *size;
        json::object body{
            {"version", version}, {"notes", "Test"}, {"platforms", {{"linux-x86_64", package}}}};
        // The temporary stream is closed at the end of the statement, so the manifest is complete
        // before its address is returned. A name used again overwrites the earlier manifest.
        std::ofstream(server_->root() / name) << json::serialize(body);
        return server_->url(name);
    }

    UpdaterSettings settingsFor(const std::string& endpoint) const {
        // The installed version is 0.1.37 in the whole suite, so 0.1.38 counts as newer. The key
        // is the base64 of the whole key file, comment line included. The size limits keep their
        // defaults unless a test sets them.
        return {endpoint, base64(signer_->publicKeyFile()), "0.1.37", "linux-x86_64"};
    }

    void runCycle(const std::string& endpoint) {
        // The cycle object lives for one run only, so what lasts from one run to the next is in
        // the slot, the events and the log.
        UpdateCycle(settingsFor(endpoint), http_, slot_, events_, log_).run();
    }

    static TestSigner* signer_;
    static UpdateServer* server_;
    // Reads server_ while the fixture object is being built, which works because SetUpTestSuite
    // has already run by then.
    CurlHttpClient http_{server_->caBundle()};
    PendingUpdateSlot slot_;
    RecordingEvents events_;
    RecordingLog log_;
};

UpdateServer* UpdateCycleTest::server_ = nullptr;
TestSigner* UpdateCycleTest::signer_ = nullptr;

TEST_F(UpdateCycleTest, NoNewerVersionLogsAndSendsNothing) {
    // The same version, an older one, a pre-release of the installed version, which sorts before
    // it, and the same version with build metadata, which does not count in the ordering: none of
    // them is newer than 0.1.37.
    for (const char* version : {"0.1.37", "0.1.36", "0.1.37-rc.1", "0.1.37+build.9"}) {
        log_ = {};
        runCycle(manifest("same.json", version, "package.bin"));
        EXPECT_EQ(log_.outLines, Lines{"Kein Update verfuegbar, Kestrun ist aktuell."}) << version;
        EXPECT_TRUE(log_.errorLines.empty()) << version;
    }
    // The log is cleared in each round but events and slot are not, so these checks cover the four
    // runs together.
    EXPECT_TRUE(events_.events.empty());
    EXPECT_TRUE(slot_.empty());
}

TEST_F(UpdateCycleTest, ANewerSignedPackageIsDownloadedVerifiedAndStored) {
    // Starts an empty request log, so the comparison at the end sees the two requests of this run
    // and no others.
    fs::remove(server_->log());
    runCycle(manifest("newer.json", "0.1.38", "package.bin"));

    EXPECT_EQ(log_.outLines, (Lines{"Update verfuegbar: 0.1.37 -> 0.1.38",
                                    "Update im Hintergrund geladen, bereit zur Installation."}));
    // The streamed message is evaluated only if the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log_.errorLines.empty()) << log_.errorLines.front();
    const std::string package = read(kFixtures / "package.bin");
    auto progress = events_.named("update-progress");
    ASSERT_GE(progress.size(), 2U) << "the server sends the package in three pieces";
    std::uint64_t previous = 0;
    for (const auto& event : progress) {
        auto downloaded = event.payload.at("downloaded").to_number<std::uint64_t>();
        // downloaded is a running total: it must rise with each event and end exactly at the
        // package size, while total stays at the full size throughout.
        EXPECT_GT(downloaded, previous);
        previous = downloaded;
        EXPECT_EQ(event.payload.at("total").to_number<std::uint64_t>(), package.size());
    }
    EXPECT_EQ(previous, package.size());
    ASSERT_EQ(events_.events.back().name, "update-ready");
    EXPECT_EQ(events_.events.back().payload, json::value("0.1.38"));
    // Nothing but progress events and the closing update-ready may have been sent.
    EXPECT_EQ(events_.events.size(), progress.size() + 1);

    auto stored = slot_.take();
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->bytes.begin(), stored->bytes.end()), package);
    EXPECT_EQ(stored->offer.version.text(), "0.1.38");
    EXPECT_EQ(stored->offer.notes, "Test");
    // The two requests differ in their accept header: the manifest is asked for with no preference
    // and the package as raw bytes.
    EXPECT_EQ(read(server_->log()), "/newer.json accept=*/*\n/package.bin accept=application/octet-stream\n");
}

TEST_F(UpdateCycleTest, ABadSignatureSendsAnErrorAndKeepsTheStoredPackage) {
    runCycle(manifest("good.json", "0.1.38", "package.bin"));
    ASSERT_FALSE(slot_.empty());
    // Clears what the first run recorded, so the checks below see the second run alone. The slot
    // is left as it is, since the package in it is what must survive.
    events_.events.clear();
    log_ = {};

    // The default trusted comment names 0.1.39 just like the manifest, so the version check passes
    // and the refusal comes from the package signature.
    runCycle(manifest("bad.json", "0.1.39", "tampered.bin"));

    EXPECT_FALSE(events_.named("update-progress").empty());
    ASSERT_EQ(events_.events.back().name, "update-error");
    EXPECT_EQ(events_.events.back().payload, json::value("Signatur des Update-Pakets ist ungültig"));
    EXPECT_TRUE(events_.named("update-ready").empty());
    // The second line appears although the package is refused: it reports the finished download,
    // and the signature of the package is checked after that.
    EXPECT_EQ(log_.outLines, (Lines{"Update verfuegbar: 0.1.37 -> 0.1.39",
                                    "Update im Hintergrund geladen, bereit zur Installation."}));
    EXPECT_EQ(log_.errorLines,
              Lines{"Update-Download fehlgeschlagen: Signatur des Update-Pakets ist ungültig"});
    auto kept = slot_.take();
    ASSERT_TRUE(kept);
    // A refused package must not push out the good one from the earlier run.
    EXPECT_EQ(kept->offer.version.text(), "0.1.38");
}

TEST_F(UpdateCycleTest, WithoutContentLengthTheTotalIsNull) {
    // Neither a length header nor a size in the manifest is there to tell the total, so it is sent
    // as null and not as 0 or a guess. The download itself still succeeds.
    runCycle(manifest("nolength.json", "0.1.38", "package.bin?length=no"));
    auto progress = events_.named("update-progress");
    ASSERT_FALSE(progress.empty());
    for (const auto& event : progress) EXPECT_TRUE(event.payload.at("total").is_null()) << event.payload;
    EXPECT_EQ(events_.events.back().name, "update-ready");
}

TEST_F(UpdateCycleTest, AFailedDownloadNamesTheStatus) {
    runCycle(manifest("missing.json", "0.1.38", "package.bin?status=404"));
    EXPECT_TRUE(events_.named("update-progress").empty());
    // The failure is the only event, as no data arrived that could be reported as progress. The
    // log likewise has the line announcing the version but not the one for a finished download.
    ASSERT_EQ(events_.events.size(), 1U);
    EXPECT_EQ(events_.events[0].name, "update-error");
    EXPECT_EQ(events_.events[0].payload, json::value("Download request failed with status: 404"));
    EXPECT_EQ(log_.outLines, Lines{"Update verfuegbar: 0.1.37 -> 0.1.38"});
    EXPECT_EQ(log_.errorLines,
              Lines{"Update-Download fehlgeschlagen: Download request failed with status: 404"});
    EXPECT_TRUE(slot_.empty());
}

TEST_F(UpdateCycleTest, CheckFailuresAreLoggedWithoutEvents) {
    const std::string manifestUrl = manifest("any.json", "0.1.38", "package.bin");
    struct Case {
        std::string endpoint;
        std::string caBundle;
        std::string errorStart;
    };
    // Only the start of the line is compared, because for the missing CA file and the refused
    // connection the rest is the HTTP library's wording. The redirect case shows that an https
    // address may not lead on to plain http. The last two fail before any request, which gives
    // them a different opening.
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
        // Each case has its own client, since the CA file is chosen when the client is built.
        CurlHttpClient http(c.caBundle);
        RecordingLog log;
        UpdateCycle(settingsFor(c.endpoint), http, slot_, events_, log).run();
        ASSERT_EQ(log.errorLines.size(), 1U) << c.endpoint;
        EXPECT_TRUE(log.errorLines[0].starts_with(c.errorStart)) << log.errorLines[0];
        EXPECT_TRUE(log.outLines.empty());
    }
    // A failed check stays in the log: no event goes out, unlike a failed download, which sends
    // update-error.
    EXPECT_TRUE(events_.events.empty());
    EXPECT_TRUE(slot_.empty());
}

TEST_F(UpdateCycleTest, TheSecondInstallFindsNoUpdate) {
    runCycle(manifest("install.json", "0.1.38", "package.bin"));
    ASSERT_FALSE(slot_.empty());

    TempFolder install;
    LinuxUpdateInstaller installer({install.path(), "kestrun", std::nullopt}, {}, {});
    CaptureSlot captureSlot;
    // Fills the capture argument that BridgeCommands is given here; the test itself runs only the
    // install command.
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
    // The first try took the package out of the slot although the installation failed, so a
    // refused package is not offered for installation again.
    auto second = commands.run("install_pending_update", "{}");
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.value, "Kein Update bereit");
}

TEST(UpdateLoop, RunsAPassAtOnceAndStopsWithoutWaitingForTheInterval) {
    std::mutex mutex;
    std::condition_variable ran;
    int passes = 0;
    // With an interval of an hour, a second pass cannot fall into the test, and a stop() that
    // waited for the interval would be noticed as a hang.
    UpdateLoop loop(
        [&] {
            std::lock_guard lock(mutex);
            ++passes;
            ran.notify_all();
        },
        std::chrono::seconds(3600));
    loop.start();
    {
        // The lock ends with this block. stop() must be called without it, because a pass still
        // running would need the mutex to finish.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(ran.wait_for(lock, std::chrono::seconds(30), [&] { return passes == 1; }));
    }
    loop.stop();
    EXPECT_EQ(passes, 1);
}

TEST_F(UpdateCycleTest, APackagePastItsSizeBoundIsStoppedAndReported) {
    // The bounds below are worked out from the real size, so the cases stay exact if the fixture
    // is replaced.
    const std::uint64_t packageSize = read(kFixtures / "package.bin").size();
    struct Case {
        const char* name;
        std::string packagePath;
        std::optional<std::uint64_t> size;
        std::uint64_t margin;
        std::uint64_t ceiling;
        std::string error;  ///< empty: the package is stored
        bool packageRequested;
    };
    const std::string over = "Update-Paket ist größer als erlaubt (mehr als ";
    // The bound is the declared size plus the margin, but at most the ceiling; without a declared
    // size it is the ceiling alone. A package exactly as large as the bound is accepted. Declaring
    // 6 bytes too few with a margin of 5 gives a bound one byte short, so the download is cut off.
    // A size of 1 << 40 is above the ceiling of 1048576 and is refused before the package is
    // requested.
    const Case cases[] = {
        {"exactly the declared size", "package.bin", packageSize, 0, 1 << 20, "", true},
        {"within the margin", "package.bin", packageSize - 5, 5, 1 << 20, "", true},
        {"no size in the manifest", "package.bin", std::nullopt, 0, 1 << 20, "", true},
        {"no size, exactly the ceiling", "package.bin?length=no", std::nullopt, 0, packageSize, "", true},
        {"past size and margin", "package.bin", packageSize - 6, 5, 1 << 20,
         over + std::to_string(packageSize - 1) + " Bytes), Download abgebrochen", true},
        {"past size, no length header", "package.bin?length=no", 20, 0, 1 << 20,
         over + "20 Bytes), Download abgebrochen", true},
        {"no size, past the ceiling", "package.bin?length=no", std::nullopt, 1000, packageSize - 1,
         over + std::to_string(packageSize - 1) + " Bytes), Download abgebrochen", true},
        {"margin capped by the ceiling", "package.bin", packageSize - 1, 1000, packageSize - 1,
         over + std::to_string(packageSize - 1) + " Bytes), Download abgebrochen", true},
        {"declared size past the ceiling", "package.bin", 1ULL << 40, 0, 1 << 20,
         "Update-Paket ist zu groß: 1099511627776 Bytes (höchstens 1048576 Bytes)", false},
    };
    for (const auto& c : cases) {
        PendingUpdateSlot slot;
        RecordingEvents events;
        RecordingLog log;
        fs::remove(server_->log());
        // The empty trusted comment argument means the default, so the signature names the offered
        // version and only the size decides the outcome.
        UpdaterSettings settings = settingsFor(manifest("sized.json", "0.1.38", c.packagePath, {}, c.size));
        settings.packageMargin = c.margin;
        settings.packageCeiling = c.ceiling;
        UpdateCycle(settings, http_, slot, events, log).run();

        // The request log shows whether the package was asked for at all, which tells a download
        // cut off midway from one refused in advance.
        EXPECT_EQ(read(server_->log()).find("/package.bin") != std::string::npos, c.packageRequested)
            << c.name;
        if (c.error.empty()) {
            auto stored = slot.take();
            ASSERT_TRUE(stored) << c.name << ": " << (log.errorLines.empty() ? "" : log.errorLines[0]);
            // The stored package must be complete even where the declared size was smaller and the
            // margin made up the difference.
            EXPECT_EQ(stored->bytes.size(), packageSize) << c.name;
            EXPECT_EQ(events.events.back().name, "update-ready") << c.name;
            continue;
        }
        EXPECT_TRUE(slot.empty()) << c.name;
        ASSERT_FALSE(events.events.empty()) << c.name;
        // Only the last event is fixed, as progress events may come before it when the download
        // had already begun.
        EXPECT_EQ(events.events.back().name, "update-error") << c.name;
        EXPECT_EQ(events.events.back().payload, json::value(c.error)) << c.name;
        EXPECT_EQ(log.errorLines, Lines{"Update-Download fehlgeschlagen: " + c.error}) << c.name;
        // No progress ever reports more than the bound let in.
        for (const auto& event : events.named("update-progress")) {
            EXPECT_LT(event.payload.at("downloaded").to_number<std::uint64_t>(), packageSize) << c.name;
        }
    }
}

TEST_F(UpdateCycleTest, OnlyTheVersionTheSignatureNamesIsStored) {
    struct Case {
        std::string offered;
        std::string trustedComment;
        std::string error;  ///< empty: stored; "-": not downloaded, nothing to install
    };
    // The beginning shared by the mismatch messages; the cases add the signed version and the end
    // of the sentence.
    const std::string mismatch =
        "Version im Update-Manifest (0.1.38) stimmt nicht mit der signierten Version (";
    // The trusted comment may hold other entries, separated by spaces or tabs, but exactly one
    // valid version. That version must equal the offered one in full: 0.1.38+other does not match
    // 0.1.38, although build metadata does not count when versions are ordered. This keeps an
    // older signed package from being offered under a newer number.
    const Case cases[] = {
        {"0.1.38", "version:0.1.38", ""},
        {"0.1.38", "timestamp:1700000000 version:0.1.38\tlinux-x86_64", ""},
        {"0.1.38-rc.2", "version:0.1.38-rc.2", ""},
        {"0.1.38", "version:0.1.36", mismatch + "0.1.36) überein"},
        {"0.1.38", "version:0.1.37", mismatch + "0.1.37) überein"},
        {"0.1.38", "version:0.1.39", mismatch + "0.1.39) überein"},
        {"0.1.38", "version:0.1.38+other", mismatch + "0.1.38+other) überein"},
        {"0.1.38", "kestrun test package", "Signatur nennt keine Version des Update-Pakets"},
        {"0.1.38", "version:neu", "Signatur nennt keine eindeutige gültige Version: version:neu"},
        {"0.1.38", "version:0.1.38 version:0.1.36",
         "Signatur nennt keine eindeutige gültige Version: version:0.1.38 version:0.1.36"},
        // A validly signed older or equal package, offered under its own number, is not even fetched.
        {"0.1.36", "version:0.1.36", "-"},
        {"0.1.37", "version:0.1.37", "-"},
    };
    for (const auto& c : cases) {
        PendingUpdateSlot slot;
        RecordingEvents events;
        RecordingLog log;
        // Without this, a package request from an earlier case would still be in the log and spoil
        // the check below.
        fs::remove(server_->log());
        UpdateCycle(settingsFor(manifest("signed.json", c.offered, "package.bin", c.trustedComment)), http_,
                    slot, events, log)
            .run();
        const std::string label = c.offered + " / " + c.trustedComment;
        // The signed version is read from the manifest's signature, so a refused package is never fetched.
        EXPECT_EQ(read(server_->log()).find("/package.bin") != std::string::npos, c.error.empty()) << label;
        if (c.error.empty()) {
            auto stored = slot.take();
            ASSERT_TRUE(stored) << label << ": " << (log.errorLines.empty() ? "" : log.errorLines[0]);
            EXPECT_EQ(stored->offer.version.text(), c.offered);
            EXPECT_EQ(events.events.back().payload, json::value(c.offered)) << label;
        } else if (c.error == "-") {
            EXPECT_TRUE(slot.empty()) << label;
            EXPECT_TRUE(events.events.empty()) << label;
            // Looks the same as having no update at all: a normal log line, no event and no error.
            EXPECT_EQ(log.outLines, Lines{"Kein Update verfuegbar, Kestrun ist aktuell."}) << label;
        } else {
            EXPECT_TRUE(slot.empty()) << label;
            ASSERT_FALSE(events.events.empty()) << label;
            // With no package request there is no progress to report either, so the error is the
            // only event.
            ASSERT_EQ(events.events.size(), 1U) << label;
            EXPECT_EQ(events.events.back().name, "update-error") << label;
            EXPECT_EQ(events.events.back().payload, json::value(c.error)) << label;
            EXPECT_EQ(log.errorLines, Lines{"Update-Download fehlgeschlagen: " + c.error}) << label;
        }
    }
}

TEST_F(UpdateCycleTest, AStalledServerDoesNotHoldTheCycle) {
    // Short limits keep the test quick; a stalled transfer is given up by the same settings in production.
    HttpTimeouts quick{std::chrono::milliseconds(1000), 1024, std::chrono::seconds(1),
                       std::chrono::milliseconds(1500), std::chrono::milliseconds(60'000)};
    CurlHttpClient http(server_->caBundle(), quick);
    const std::string timedOut = "Update-Server antwortet nicht oder zu langsam (Zeitlimit überschritten)";

    // The silent server accepts connections and sends nothing. The other promises 100000 bytes,
    // delivers 3 and keeps the connection open, so the client cannot take the answer as finished.
    StallingServer silent("");
    StallingServer trickling("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nabc");

    struct Case {
        const char* name;
        std::string endpoint;
        std::string logLine;
        bool updateError;
    };
    // In the first case the manifest never arrives, so the check fails and only the log tells of
    // it. In the other two the manifest comes from the working server and just the package address
    // points to a stalled one, which makes it a failed download with an event.
    const Case cases[] = {
        {"manifest server accepts and says nothing", silent.url("https"),
         "Update-Check fehlgeschlagen: " + timedOut, false},
        {"package server sends a few bytes and stalls",
         manifest("stalled.json", "0.1.38", trickling.url("http")),
         "Update-Download fehlgeschlagen: " + timedOut, true},
        {"package server says nothing", manifest("silent.json", "0.1.38", silent.url("http")),
         "Update-Download fehlgeschlagen: " + timedOut, true},
    };
    for (const auto& c : cases) {
        PendingUpdateSlot slot;
        RecordingEvents events;
        RecordingLog log;
        // Returns only when the client gives up, so a timeout that did not work would show as a
        // test that hangs.
        UpdateCycle(settingsFor(c.endpoint), http, slot, events, log).run();
        ASSERT_EQ(log.errorLines.size(), 1U) << c.name;
        EXPECT_TRUE(log.errorLines[0].starts_with(c.logLine)) << c.name << ": " << log.errorLines[0];
        EXPECT_TRUE(slot.empty()) << c.name;
        if (c.updateError) {
            ASSERT_FALSE(events.events.empty()) << c.name;
            // The last event is checked and not the count, because the few bytes of the trickling
            // server may have been reported as progress before the stall.
            EXPECT_EQ(events.events.back().name, "update-error") << c.name;
            EXPECT_EQ(events.events.back().payload, json::value(timedOut)) << c.name;
        } else {
            EXPECT_TRUE(events.events.empty()) << c.name;
        }
    }
}
