/*
 * Drives the page's commands by name and JSON text and checks the replies, including their exact
 * German error texts. Recording fakes replace the capture process and the installer, so no program
 * is started and nothing is installed. The command objects and the slots are the real ones. The
 * tests therefore check the order of stop and start, and whether a slot is empty after success and
 * after failure.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.hpp"
#include "core/BridgeCommands.hpp"

using namespace kestrun::host;

namespace {

// Notes each call instead of running a program. An empty resource path makes `resourceFolder`
// fail, and a text in `startError` makes `start` fail.
class RecordingCapture : public CaptureProcess {
  public:
    explicit RecordingCapture(std::filesystem::path resources) : resources_(std::move(resources)) {}

    Outcome<std::filesystem::path> resourceFolder() const override {
        if (resources_.empty()) return Outcome<std::filesystem::path>::failure("kein /proc");
        return resources_;
    }
    // The Windows arrangement: the pipeline runner of a GStreamer runtime folder.
    std::optional<std::filesystem::path> findProgram(const std::filesystem::path& folder) const override {
        auto runtime = findCaptureRuntime(folder, "gst-launch-1.0");
        if (!runtime) return std::nullopt;
        return *runtime / "bin" / "gst-launch-1.0";
    }
    Outcome<CaptureChild> start(const std::filesystem::path& program,
                                const ScreenshareArguments& arguments) override {
        // Recorded before the error check, so failed attempts are counted as well.
        startedFrom.push_back(program);
        lastArguments = arguments;
        if (!startError.empty()) return Outcome<CaptureChild>::failure(startError);
        // Ids count up from 100, which lets a test tell the first child (100) from the second
        // (101).
        return CaptureChild{nextId++};
    }
    void stop(const CaptureChild& child) override { stopped.push_back(child.processId); }

    std::vector<std::filesystem::path> startedFrom;
    std::vector<long long> stopped;
    ScreenshareArguments lastArguments;
    std::string startError;
    long long nextId = 100;

  private:
    std::filesystem::path resources_;
};

class RecordingInstaller : public UpdateInstaller {
  public:
    Outcome<std::monostate> install(const PendingUpdate& update) override {
        // Noted before the error check, so a test can see that a failed install was attempted.
        installed.push_back(update.offer.version.text());
        if (!installError.empty()) return Outcome<std::monostate>::failure(installError);
        return std::monostate{};
    }
    // Reports failure because a real restart that succeeds would not return; this way the test can
    // go on and look at the reply.
    Outcome<std::monostate> restart() override {
        ++restarts;
        return Outcome<std::monostate>::failure("Neustart nicht möglich");
    }
    std::vector<std::string> installed;
    std::string installError;
    int restarts = 0;
};

// Creates the one file that `findProgram` returns. It is never executed, so its content does not
// matter.
void makeRuntime(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "bin");
    std::ofstream(folder / "bin" / "gst-launch-1.0") << "#!/bin/sh\n";
}

PendingUpdate pendingUpdate(const char* version) {
    // `version` must be valid, because the parse result is dereferenced without a check. The
    // package bytes are arbitrary: the fake installer reads only the version.
    return {"0.1.37",
            UpdateOffer{*SemanticVersion::parse(version), {}, {}, "https://u", "sig", "linux-x86_64", "{}"},
            {1, 2, 3}};
}

class BridgeCommandsTest : public testing::Test {
  protected:
    // Later members are built from earlier ones, so the order of declaration matters: folder,
    // process and slot come before the commands that use them.
    TempFolder resources_;
    RecordingCapture process_{resources_.path()};
    CaptureSlot slot_;
    CaptureCommands capture_{slot_, process_};
    PendingUpdateSlot updates_;
    RecordingInstaller installer_;
    BridgeCommands commands_{capture_, updates_, installer_};
};

}  // namespace

TEST_F(BridgeCommandsTest, ArgumentsAreCheckedBeforeACaptureStarts) {
    // With a runtime in place, the missing `whipUrl` is the only thing that can stop this start.
    makeRuntime(resources_.path() / "gstreamer-runtime");
    auto reply = commands_.run("start_screenshare", R"({"bearerToken":"t","width":1280})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, "Ungültiges Argument \"whipUrl\" für start_screenshare: fehlt");
    EXPECT_TRUE(process_.startedFrom.empty());
    EXPECT_TRUE(slot_.empty());

    reply = commands_.run("start_screenshare", "{not json");
    EXPECT_EQ(reply.value, "Ungültige Argumente für start_screenshare: kein JSON");
}

// The arguments are complete here and the resource folder is empty, so the search for the runtime
// is what fails.
TEST_F(BridgeCommandsTest, WithoutARuntimeTheStartNamesTheResourceFolder) {
    auto reply = commands_.run("start_screenshare", R"({"whipUrl":"https://w","bearerToken":"t"})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, "GStreamer-Runtime nicht gefunden in " + resources_.path().string());
    EXPECT_TRUE(slot_.empty());
}

TEST_F(BridgeCommandsTest, UnknownResourceFolderIsReported) {
    // The empty path makes the fake report an unknown folder. The command is called directly,
    // without JSON, because the arguments play no part in this error.
    RecordingCapture lost{{}};
    CaptureCommands capture{slot_, lost};
    auto started = capture.startScreenshare({});
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "Ressourcen-Pfad nicht gefunden: kein /proc");
}

// Follows one slot through start, replacement, stop and a stop while idle. The escaped quotes and
// the space in the address check that JSON decoding hands the text on unchanged.
TEST_F(BridgeCommandsTest, RuntimeBelowUpIsFoundAndTheChildIsHeldUntilStopped) {
    makeRuntime(resources_.path() / "_up_" / "gstreamer-runtime");
    auto reply =
        commands_.run("start_screenshare",
                      R"({"whipUrl":"https://w/\"x y\"","bearerToken":"t","captureType":"window","hwnd":7})");
    ASSERT_TRUE(reply.ok) << reply.value;
    EXPECT_EQ(reply.value, "null");
    ASSERT_EQ(process_.startedFrom.size(), 1U);
    EXPECT_EQ(process_.startedFrom[0],
              resources_.path() / "_up_" / "gstreamer-runtime" / "bin" / "gst-launch-1.0");
    EXPECT_EQ(process_.lastArguments.whipUrl, "https://w/\"x y\"");
    EXPECT_FALSE(slot_.empty());

    // A second start stops the first child before it starts the next.
    ASSERT_TRUE(commands_.run("start_screenshare", R"({"whipUrl":"w","bearerToken":"t"})").ok);
    // The first child had id 100; its successor gets 101 and is the one that the next stop ends.
    EXPECT_EQ(process_.stopped, (std::vector<long long>{100}));

    EXPECT_EQ(commands_.run("stop_screenshare", "{}").value, "null");
    EXPECT_EQ(process_.stopped, (std::vector<long long>{100, 101}));
    EXPECT_TRUE(slot_.empty());

    // Stopping with nothing running succeeds and does not reach the process, so the list stays at
    // two entries.
    auto idle = commands_.run("stop_screenshare", "null");
    EXPECT_TRUE(idle.ok);
    EXPECT_EQ(process_.stopped.size(), 2U);
}

// The second start stops child 100 before it fails. The slot must then be empty, since a leftover
// entry would name a child that has already ended.
TEST_F(BridgeCommandsTest, AFailedStartLeavesTheSlotEmpty) {
    makeRuntime(resources_.path() / "gstreamer-runtime");
    ASSERT_TRUE(commands_.run("start_screenshare", R"({"whipUrl":"w","bearerToken":"t"})").ok);
    process_.startError = "Datei nicht ausführbar";
    auto reply = commands_.run("start_screenshare", R"({"whipUrl":"w","bearerToken":"t"})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, "GStreamer konnte nicht gestartet werden: Datei nicht ausführbar");
    EXPECT_EQ(process_.stopped, (std::vector<long long>{100}));
    EXPECT_TRUE(slot_.empty());
}

TEST_F(BridgeCommandsTest, InstallWithoutAPackageIsRefused) {
    auto reply = commands_.run("install_pending_update", "{}");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, "Kein Update bereit");
    EXPECT_TRUE(installer_.installed.empty());
}

// The package leaves the slot even when its install fails. The second call therefore finds
// nothing, and the installer has still been called once.
TEST_F(BridgeCommandsTest, AFailedInstallDropsThePackage) {
    updates_.put(pendingUpdate("0.1.38"));
    installer_.installError = "Update konnte nicht installiert werden: kein Platz";
    auto first = commands_.run("install_pending_update", "{}");
    EXPECT_FALSE(first.ok);
    EXPECT_EQ(first.value, "Update konnte nicht installiert werden: kein Platz");
    EXPECT_EQ(installer_.installed, (std::vector<std::string>{"0.1.38"}));

    auto second = commands_.run("install_pending_update", "{}");
    EXPECT_EQ(second.value, "Kein Update bereit");
    EXPECT_EQ(installer_.installed.size(), 1U);
}

// After a successful install the restart follows within the same command. The reply carries the
// restart's error, because a restart that returns has failed, and the package is used up all the
// same.
TEST_F(BridgeCommandsTest, AnInstalledPackageRestartsTheHost) {
    updates_.put(pendingUpdate("0.1.39"));
    auto reply = commands_.run("install_pending_update", "{}");
    EXPECT_EQ(installer_.restarts, 1);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, "Neustart nicht möglich");
    EXPECT_TRUE(updates_.empty());
}

// The reply repeats the unknown name, so the page can see which command was refused.
TEST_F(BridgeCommandsTest, UnknownCommandsAreRejected) {
    auto reply = commands_.run("format_disk", "{}");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, "Unbekannter Befehl: format_disk");
}
