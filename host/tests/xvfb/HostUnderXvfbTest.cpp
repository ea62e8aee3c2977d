// The real kestrun (its test build) with Debian's Chromium under Xvfb, a window manager and a private
// session bus (host/tests/run-xvfb.sh starts this program). Each test starts the host with
// KESTRUN_TEST_SCRIPT: a script the host runs in the app page after every load, which reports through the
// host's standard output ("KESTRUN-TEST …" lines).
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <fstream>
#include <iterator>
#include <set>

#include "FakeNotificationService.hpp"
#include "FakeTrayWatcher.hpp"
#include "HostProcess.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kSupport = KESTRUN_HOST_TEST_SUPPORT;

// Shared by every page script: a channel to the driver and a patient wait.
const char* kPrelude = R"js(
const hostTest = (op, fields) => kestrunTest(JSON.stringify({ op, ...fields }));
const log = (text) => hostTest('log', { text: String(text) });
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const waitFor = async (check, what) => {
  for (let i = 0; i < 300; i += 1) {
    const value = check();
    if (value) return value;
    await sleep(100);
  }
  throw new Error('Zeitüberschreitung: ' + what);
};
const pageText = () => document.body ? document.body.innerText : '';
const run = (body) => body().catch((error) => log('error ' + (error && error.stack ? error.stack : error)));
)js";

// Reads the bytes unchanged, including the NULs in /proc files. A file that is missing or has
// vanished gives an empty string, which the polling and process searches below rely on.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The file's content once it is as long as `expected` (the opener writes on its own), or after ten seconds.
std::string readWhenComplete(const fs::path& path, const std::string& expected) {
    // Up to 100 pauses of 100 ms. Only the length is compared, so wrong text of sufficient length
    // comes back at once and fails in the caller's comparison.
    for (int i = 0; i < 100 && read(path).size() < expected.size(); ++i) g_usleep(100000);
    return read(path);
}

/// Processes whose command line mentions `text`, this test program excluded.
std::vector<int> processesMentioning(const std::string& text) {
    std::vector<int> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Process folders in /proc have purely numeric names. The digit test must come first,
        // because std::stoi throws on names such as "self".
        if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == getpid())
            continue;
        // The arguments are separated by NUL bytes here, so `text` is found only if it lies within
        // a single argument.
        std::string commandLine = read(entry.path() / "cmdline");
        if (commandLine.find(text) != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
}

// The environment variable wins over the path compiled in, so the same test program can be pointed
// at another build of the host.
std::string executable() {
    const char* override = std::getenv("KESTRUN_EXECUTABLE");
    return override != nullptr ? override : KESTRUN_EXECUTABLE;
}

/// Makes `recorder` the desktop's default handler for web and mail addresses in the XDG folders under
/// `home`, so that the host's requests to open an address end there.
void registerUrlRecorder(const fs::path& home, const fs::path& recorder, const fs::path& record) {
    // "data" and "config" are the folders startHost hands to the host as XDG_DATA_HOME and
    // XDG_CONFIG_HOME; the names have to agree or the recorder is not found.
    fs::create_directories(home / "data" / "applications");
    fs::create_directories(home / "config");
    // The unnamed stream is closed at the end of the statement, so the entry is complete on disk
    // before a host starts. The recorder learns its output file through the variable set by env in
    // the Exec line.
    std::ofstream(home / "data" / "applications" / "kestrun-test-opener.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=env KESTRUN_OPENED_URLS="
        << record.string() << " " << recorder.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;"
        << "x-scheme-handler/mailto;\nNoDisplay=true\n";
    // The handlers are named by the file name of the desktop entry above, so renaming one means
    // renaming the other.
    std::ofstream(home / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=kestrun-test-opener.desktop\n"
        << "x-scheme-handler/https=kestrun-test-opener.desktop\nx-scheme-handler/"
           "mailto=kestrun-test-opener.desktop\n";
}

// Gives each test its own temporary folder for profile, settings, scripts and recorded addresses.
// Hosts started within one test share that folder, which is what lets a second start meet the
// first.
class HostTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kestrun-xvfb-XXXXXX";
        folder_ = mkdtemp(pattern);
        fs::create_directories(folder_ / "cache");
    }
    void TearDown() override {
        std::error_code error;
        // The error_code overload reports a failed deletion through `error` instead of throwing
        // out of TearDown.
        fs::remove_all(folder_, error);
    }

    /// Starts the host with `script` (after the prelude) as its test script.
    std::unique_ptr<ChildProgram> startHost(const std::string& script,
                                            std::vector<std::string> arguments = {},
                                            std::map<std::string, std::string> environment = {},
                                            bool withErrors = false) {
        // The counter gives a second host in the same test its own file, so the script of the
        // first stays untouched.
        fs::path scriptPath = folder_ / ("script-" + std::to_string(++scripts_) + ".js");
        // The prelude goes first because the scripts use its helpers. Its waitFor gives up after
        // 300 rounds of 100 ms, about 30 seconds; run() then logs an "error" line, which
        // expectLine turns into a test failure.
        std::ofstream(scriptPath) << kPrelude << script;
        // emplace leaves an existing key alone, so a value passed in by the test takes precedence
        // over these defaults.
        environment.emplace("KESTRUN_TEST_SCRIPT", scriptPath.string());
        environment.emplace("XDG_DATA_HOME", (folder_ / "data").string());
        environment.emplace("XDG_CACHE_HOME", (folder_ / "cache").string());
        environment.emplace("XDG_CONFIG_HOME", (folder_ / "config").string());
        // A further start in the same test rewrites the same two files with the same content;
        // addresses already recorded stay in opened-urls.txt.
        registerUrlRecorder(folder_, kSupport / "record-url.sh", folder_ / "opened-urls.txt");
        arguments.insert(arguments.begin(), executable());
        return std::make_unique<ChildProgram>(arguments, environment, withErrors);
    }

    /// The text of the next "KESTRUN-TEST" line; fails the test on an "error" line.
    static std::string expectLine(ChildProgram& host) {
        // Lines are taken in the order the page logged them, so a test must call this once per
        // log() and in the same order. The prefix is cut off, as the comparisons in the tests
        // show.
        auto line = host.waitForLine("KESTRUN-TEST ");
        // A fatal ASSERT is not possible in a function that returns a value. After a timeout the
        // test goes on with an empty string, and the caller's comparison fails as well.
        EXPECT_TRUE(line) << "no answer from the page; output so far:\n" << host.output();
        if (line && line->starts_with("error ")) ADD_FAILURE() << *line;
        return line.value_or("");
    }

    // Root of all that a test writes; its path is unique, so it also serves to recognise this
    // test's browser processes.
    fs::path folder_;
    int scripts_ = 0;
};

/// A loopback port nobody listens on right now.
int freePort() {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero through the initialisation, so bind lets the kernel pick a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Writes the port the kernel picked back into `address`; it is in network byte order until
    // ntohs.
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

/// Distinct colours in the whole Xvfb screen, and the screen saved as a PNG for a person to look at.
std::size_t screenColours(const std::string& pngName) {
    // The root window covers the whole screen, so the window manager's drawing is counted along
    // with the host's window.
    GdkWindow* root = gdk_get_default_root_window();
    int width = gdk_window_get_width(root), height = gdk_window_get_height(root);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, width, height);
    // A failed capture counts as zero colours, which the caller treats like a blank screen and
    // tries again.
    if (shot == nullptr) return 0;
    // Without the variable no picture is kept. Repeated attempts under one name overwrite each
    // other, so the last capture remains.
    if (const char* folder = std::getenv("KESTRUN_XVFB_ARTIFACTS"); folder != nullptr) {
        gdk_pixbuf_save(shot, (fs::path(folder) / pngName).c_str(), "png", nullptr, nullptr);
    }
    std::set<std::uint32_t> colours;
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    // Rows may be padded, so the step from row to row is the stride and not width times channels.
    // A pixel has three or four channels; a fourth, alpha, is skipped below.
    int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const guchar* p = pixels + y * stride + x * channels;
            // Packs red, green and blue into one number so that the set can compare them: 255,
            // 128, 0 becomes 0xFF8000.
            colours.insert((std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]);
        }
    }
    g_object_unref(shot);
    return colours.size();
}

}  // namespace

// Runs the window test once per argument list, because a start by hand and one with the session
// must both show the window.
class StartArguments : public HostTest, public testing::WithParamInterface<std::vector<std::string>> {};

// Checks the window from two sides: the page reports its address, size and visibility, and a
// capture of the screen shows that something was really painted.
TEST_P(StartArguments, TheClientRendersInAWindowOfTheConfiguredSize) {
    auto host = startHost(R"js(run(async () => {
  await waitFor(() => pageText().includes('Willkommen zurück'), 'sign-in screen');
  await sleep(500);
  log(`shown ${location.href} ${window.innerWidth}x${window.innerHeight} ${document.visibilityState}`);
});)js",
                          GetParam());
    EXPECT_EQ(expectLine(*host), "shown https://kestrun.invalid/login 1280x800 visible");

    // The page may still be on its way to the screen; look again for a while before calling it blank.
    std::string name = GetParam().empty() ? "host-window.png" : "host-window-autostart.png";
    std::size_t colours = 0;
    // With 250 ms before each attempt but the first, the pauses add up to at most 39 times 250 ms,
    // just under ten seconds. The loop ends early once more than 16 colours are seen.
    for (int attempt = 0; attempt < 40 && colours <= 16; ++attempt) {
        if (attempt > 0) g_usleep(250000);
        colours = screenColours(name);
    }
    // An empty screen has few colours, while a rendered page with smoothed text has many; 16 is
    // the dividing line used here.
    EXPECT_GT(colours, 16U) << "the screen is blank";
}

INSTANTIATE_TEST_SUITE_P(HostUnderXvfb, StartArguments,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--autostart"}),
                         [](const auto& parameter) {
                             // Names of test instances may hold only letters, digits and
                             // underscores, so "--autostart" itself cannot serve as one.
                             return parameter.param.empty() ? "ByHand" : "WithAutostart";
                         });

// Follows calls from the page into the host and back. The three start_screenshare calls are, in
// order, one without whipUrl, one with a fractional fps and one that is well formed.
TEST_F(HostTest, InvokeResolvesWithTheResultOrRejectsWithTheText) {
    auto host = startHost(R"js(run(async () => {
  const bridge = window.__HOST_BRIDGE__;
  log('stop ' + JSON.stringify(await bridge.invoke('stop_screenshare')));
  log('version ' + (await bridge.version()));
  for (const args of [{ bearerToken: 't' }, { whipUrl: 'https://w', bearerToken: 't', fps: 1.5 },
                      { whipUrl: 'https://w', bearerToken: 't' }]) {
    try {
      await bridge.invoke('start_screenshare', args);
      log('resolved');
    } catch (error) {
      log('rejected ' + typeof error + ' ' + error);
    }
  }
  log('stop ' + JSON.stringify(await bridge.invoke('stop_screenshare')));
  try {
    await bridge.invoke('install_pending_update');
  } catch (error) {
    log('rejected ' + error);
  }
});)js");
    // Stopping is not an error when no sharing was started; the same answer is expected again
    // after the successful start.
    EXPECT_EQ(expectLine(*host), "stop null");
    // The version is written out here, so it has to change together with the host's own.
    EXPECT_EQ(expectLine(*host), "version 0.1.37");
    // The type is checked as well: the promise rejects with a plain string, not with an Error
    // object.
    EXPECT_EQ(expectLine(*host),
              "rejected string Ungültiges Argument \"whipUrl\" für start_screenshare: fehlt");
    // 1.5 is a number but not a whole one. The upper limit in the message, 4294967295, is 2^32-1,
    // the largest unsigned 32-bit value.
    EXPECT_EQ(
        expectLine(*host),
        "rejected string Ungültiges Argument \"fps\" für start_screenshare: ganze Zahl von 0 bis 4294967295 "
        "oder null erwartet");
    // kestrun-capture is built beside the host, so a well-formed call starts it (it then fails on its own
    // against the unreachable endpoint, which the page does not learn).
    EXPECT_EQ(expectLine(*host), "resolved");
    EXPECT_EQ(expectLine(*host), "stop null");
    EXPECT_EQ(expectLine(*host), "rejected Kein Update bereit");
}

// Succeeds only if the host's browser grants access without a prompt, as nobody is there to answer
// one.
TEST_F(HostTest, ThePageMayUseTheCameraAndTheMicrophone) {
    auto host = startHost(R"js(run(async () => {
  const stream = await navigator.mediaDevices.getUserMedia({ audio: true, video: true });
  log('tracks ' + stream.getTracks().map((track) => track.kind + ':' + track.readyState).sort().join(','));
  stream.getTracks().forEach((track) => track.stop());
  const devices = await navigator.mediaDevices.enumerateDevices();
  log('labelled ' + devices.some((device) => device.kind === 'videoinput' && device.label !== ''));
});)js");
    // The page sorts the kinds before joining them, so the result does not depend on the order in
    // which the tracks arrive.
    EXPECT_EQ(expectLine(*host), "tracks audio:live,video:live");
    // Browsers leave device labels empty until a page may use the devices, so a label is further
    // proof of the permission.
    EXPECT_EQ(expectLine(*host), "labelled true");
}

// Events are emitted through the test channel with their payload as JSON text: '"0.1.38"' reaches
// the listener as the string 0.1.38. The page's own update banner listens beside the test, so both
// must receive the same event.
TEST_F(HostTest, ListenersReceiveHostEventsAndTheUpdateBannerAppears) {
    auto host = startHost(R"js(run(async () => {
  const bridge = window.__HOST_BRIDGE__;
  // The banner registers its listeners once the client has mounted.
  await waitFor(() => pageText().includes('Willkommen zurück'), 'sign-in screen');
  await sleep(300);
  const received = [];
  const unlisten = await bridge.listen('update-ready', (event) => received.push(event));
  await bridge.listen('update-progress', (event) => received.push(event));
  hostTest('emit', { event: 'update-progress', payload: '{"downloaded":10,"total":null}' });
  hostTest('emit', { event: 'update-ready', payload: '"0.1.38"' });
  await waitFor(() => received.length === 2, 'two events');
  log(JSON.stringify(received.map(({ event, payload }) => ({ event, payload }))));
  log(`ids ${received.map((event) => typeof event.id).join(',')} distinct ${received[0].id !== received[1].id}`);
  const banner = await waitFor(() => [...document.querySelectorAll('button')].find(
    (button) => button.textContent.includes('Update bereit')), 'update banner');
  log(`banner ${banner.textContent} | ${banner.title}`);
  unlisten();
  hostTest('emit', { event: 'update-ready', payload: '"0.1.39"' });
  await waitFor(() => pageText().includes('0.1.39'), 'second event at the banner');
  log('after unlisten ' + received.length);
});)js");
    // The ids are left out of this comparison, since their values are not fixed; the next line
    // checks only that they are numbers and differ.
    EXPECT_EQ(expectLine(*host), R"([{"event":"update-progress","payload":{"downloaded":10,"total":null}},)"
                                 R"({"event":"update-ready","payload":"0.1.38"}])");
    EXPECT_EQ(expectLine(*host), "ids number,number distinct true");
    EXPECT_EQ(expectLine(*host),
              "banner ✨ Update bereit (v0.1.38) | Kestrun 0.1.38 ist bereit – klicken zum Neustart");
    // The page first waits until the banner shows 0.1.39, which proves that the third event was
    // delivered. The count staying at 2 then shows that unlisten took effect for this listener
    // alone.
    EXPECT_EQ(expectLine(*host), "after unlisten 2");
}

// The window of the first host is hidden on purpose, so that its return can be put down to the
// second start.
TEST_F(HostTest, ASecondStartHandsOverShowsTheWindowAndExitsWithZero) {
    auto first = startHost(R"js(run(async () => {
  await waitFor(() => pageText().includes('Willkommen zurück'), 'sign-in screen');
  document.addEventListener('visibilitychange', () => log('visibility ' + document.visibilityState));
  hostTest('hide', {});
});)js");
    // Fatal, because "visible" at the end means nothing unless the window was hidden before.
    ASSERT_EQ(expectLine(*first), "visibility hidden");

    // Uses the same folders as the first host. Its script would log a line if a page were loaded,
    // so the empty output below shows that no second window came up.
    auto second = startHost("log('second window');", {"--autostart"});
    auto exitCode = second->waitForExit();
    ASSERT_TRUE(exitCode) << "the second start did not end";
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(second->output(), "");
    // Comes from the listener in the first page, which reports each change of visibility.
    EXPECT_EQ(expectLine(*first), "visibility visible");
}

// The page clicks through the ways a link can leave the app. New-tab targets and clicks with Ctrl
// or Shift go to the desktop, also from an element nested in the link. Clicks the page cancelled,
// clicks with Alt and middle-button events are expected to open nothing.
TEST_F(HostTest, ExternalLinksGoToTheDesktopHandlerAndThePageStays) {
    auto host = startHost(R"js(run(async () => {
  await waitFor(() => pageText().includes('Willkommen zurück'), 'sign-in screen');
  const link = (href, target) => {
    const a = document.createElement('a');
    a.href = href;
    if (target) a.target = target;
    a.textContent = href;
    document.body.appendChild(a);
    return a;
  };
  const click = (element, init) =>
    element.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init }));
  link('https://example.org/blank', '_blank').click();
  click(link('https://example.org/ctrl'), { ctrlKey: true });
  click(link('https://example.org/shift'), { shiftKey: true });
  const cancelled = link('https://example.org/cancelled', '_blank');
  cancelled.addEventListener('click', (event) => event.preventDefault());
  cancelled.click();
  click(link('https://example.org/alt', '_blank'), { altKey: true });
  click(link('https://example.org/middle', '_blank'), { button: 1 });
  const inner = document.createElement('span');
  inner.textContent = 'inside';
  link('mailto:team@example.org', '_blank').appendChild(inner);
  inner.click();
  link('https://kestrun.invalid/other', '_blank').click();
  location.href = 'https://example.org/navigated';
  const plain = link('https://example.org/plain');
  let pageHandled = false;
  plain.addEventListener('click', (event) => { pageHandled = !event.defaultPrevented; event.preventDefault(); });
  plain.click();
  await sleep(1500);
  log(`stayed ${location.href} pageHandled=${pageHandled}`);
});)js");
    // pageHandled is true if the click on the plain link reached the page's listener without
    // having been cancelled before, so the host must leave such clicks to the page.
    EXPECT_EQ(expectLine(*host), "stayed https://kestrun.invalid/login pageHandled=true");
    // The opener runs on its own; give it a moment to write before reading what it got. A
    // navigation of the window itself goes to the desktop's browser too; the app's own link stays in the app.
    const std::string expected =
        "https://example.org/blank\nhttps://example.org/ctrl\nhttps://example.org/"
        "shift\nmailto:team@example.org\nhttps://example.org/navigated\n";
    // The full text is compared, so order counts and an extra address recorded by then fails the
    // test. The cancelled, Alt, middle-button and in-app links are therefore checked by their
    // absence.
    EXPECT_EQ(readWhenComplete(folder_ / "opened-urls.txt", expected), expected);
}

// The script runs again after location.reload(), so it keeps its phase in sessionStorage and takes
// the short branch the second time. That branch shows that the granted permission survives a
// reload.
TEST_F(HostTest, NotificationPermissionIsTheHostsAnswerAndNotificationsReachTheDesktop) {
    // Has to own the service's name on the session bus before the host starts, or the host's
    // messages would go elsewhere.
    FakeNotificationService service;
    ASSERT_TRUE(service.owned()) << "another notification service runs on this bus";
    auto host = startHost(R"js(run(async () => {
  if (sessionStorage.getItem('phase') === 'reloaded') {
    log('after reload ' + Notification.permission);
    return;
  }
  log('before ' + Notification.permission);
  new Notification('Nicht erlaubt', { body: 'darf nicht erscheinen' });
  const answer = await Notification.requestPermission();
  Notification.permission = 'denied';
  log(`answer ${answer} now ${Notification.permission}`);
  const shown = new Notification('Neue Erwähnung', { body: 'alice: <hallo> & tschüss', tag: 'kestrun-mention' });
  shown.onclick = () => {};
  shown.close();
  new Notification('Zweite Erwähnung', { body: 'bob: hi', tag: 'kestrun-mention' });
  await sleep(300);
  sessionStorage.setItem('phase', 'reloaded');
  location.reload();
});)js");
    EXPECT_EQ(expectLine(*host), "before default");
    // The page tried to set the permission to "denied" just before this line; the answer of the
    // host must prevail.
    EXPECT_EQ(expectLine(*host), "answer granted now granted");
    EXPECT_EQ(expectLine(*host), "after reload granted");
    // The notification sent before permission was granted would be first in this list if it had
    // got through, and the checks on shown[0] would fail.
    auto shown = service.waitFor(2);
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[0].appName, "Kestrun");
    EXPECT_EQ(shown[0].summary, "Neue Erwähnung");
    EXPECT_EQ(shown[0].body, "alice: <hallo> & tschüss") << "a service without markup gets the text as it is";
    // In the desktop notification protocol, zero asks for a new notification, while another value
    // names the one to replace.
    EXPECT_EQ(shown[0].replacesId, 0U);
    EXPECT_EQ(shown[1].summary, "Zweite Erwähnung");
    EXPECT_EQ(shown[1].replacesId, 1U) << "the same tag replaces the earlier notification";
}

// Differs from the test above in the capabilities announced: with "body-markup" the service would
// interpret tags, so text from the page has to be escaped.
TEST_F(HostTest, PageTextIsEscapedForAServiceThatReadsMarkup) {
    FakeNotificationService service({"body", "body-markup"});
    ASSERT_TRUE(service.owned()) << "another notification service runs on this bus";
    auto host = startHost(R"js(run(async () => {
  await Notification.requestPermission();
  new Notification('A & <B>', { body: '<a href="https://x.example">klick</a> & <b>fett</b>' });
  log('sent');
});)js");
    EXPECT_EQ(expectLine(*host), "sent");
    auto shown = service.waitFor(1);
    ASSERT_EQ(shown.size(), 1U);
    // The summary stays as written, since the protocol allows markup in the body only.
    EXPECT_EQ(shown[0].summary, "A & <B>");
    EXPECT_EQ(shown[0].body,
              "&lt;a href=&quot;https://x.example&quot;&gt;klick&lt;/a&gt; &amp; &lt;b&gt;fett&lt;/b&gt;");
}

// Starts a real server beside the host and talks to it from the app page, whose origin is a
// different one. Fetches to the backend must work, while moving the window to the backend's page
// must not.
TEST_F(HostTest, ThePageReachesARealBackendAcrossOrigins) {
    const char* server = std::getenv("KESTRUN_SERVER_EXECUTABLE");
    std::string serverPath = server != nullptr ? server : KESTRUN_SERVER_EXECUTABLE;
    // A missing server skips the test instead of failing it, so the host can be tested without
    // building the server.
    if (!fs::exists(serverPath)) GTEST_SKIP() << "kestrun-server is not built at " << serverPath;
    // The backend where the embedded client was built to find it; the page's policy admits no other.
    const std::string api = KESTRUN_CLIENT_API_BASE_URL;
    const std::string origin = api.substr(0, api.find('/', api.find("://") + 3));
    // Declared before the host, so it is destroyed after it and the page does not lose its backend
    // while the test ends.
    ChildProgram backend({serverPath, "--listen", origin.substr(origin.find("://") + 3), "--data-dir",
                          (folder_ / "server-data").string(), "--web-root",
                          std::string(KESTRUN_SOURCE_DIR) + "/client/dist", "--log-level", "warn"},
                         {});
    // The addresses are known only at run time, so they are put in front of the script as
    // constants.
    auto host = startHost("const api = '" + api +
                          "';\nconst elsewhere = 'http://127.0.0.1:" + std::to_string(freePort()) + "/';\n" +
                          R"js(run(async () => {
  log('origin ' + location.origin);
  let health;
  for (let i = 0; i < 300 && !health; i += 1) {
    try { health = await fetch(api + '/healthz'); } catch { await sleep(100); }
  }
  log('healthz ' + health.status);
  const response = await fetch(api + '/auth/register', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: 'hosttest', email: 'host@example.org', password: 'ein langes Passwort 1' }),
  });
  const body = await response.json();
  log(`register ${response.status} ${typeof body.token}`);
  const refused = await fetch(elsewhere).then(() => 'reached', (error) => error.name);
  log('elsewhere ' + refused);
  // The backend's own page is another origin: it opens in the desktop's browser, the window stays.
  location.href = api.replace(/\/api$/, '/login');
  await sleep(1500);
  log(`stayed ${location.origin} bridge ${typeof window.__HOST_BRIDGE__}`);
});)js");
    EXPECT_EQ(expectLine(*host), "origin https://kestrun.invalid");
    // The server starts at its own pace; the page repeats the request up to 300 times, 100 ms
    // apart, until it gets an answer.
    EXPECT_EQ(expectLine(*host), "healthz 200");
    EXPECT_EQ(expectLine(*host), "register 201 string");
    EXPECT_EQ(expectLine(*host), "elsewhere TypeError") << "the page's policy lets it reach only its backend";
    // Read after a pause of 1.5 seconds, so a navigation that did go through would have replaced
    // the page by then.
    EXPECT_EQ(expectLine(*host), "stayed https://kestrun.invalid bridge object");
    EXPECT_EQ(readWhenComplete(folder_ / "opened-urls.txt", origin + "/login\n"), origin + "/login\n");
}

// One frame is left empty and one is filled by document.write, since a document can come about
// either way and neither may offer access to the host.
TEST_F(HostTest, EmbeddedFramesGetNoBridgeAndNoBinding) {
    auto host = startHost(R"js(run(async () => {
  log('page ' + typeof window.__HOST_BRIDGE__ + ' ' + typeof window.kestrunBridge);
  // Frames of the page's own origin, so that the page can look into them; the policy admits no others.
  const empty = document.createElement('iframe');
  document.body.appendChild(empty);
  const written = document.createElement('iframe');
  document.body.appendChild(written);
  written.contentDocument.open();
  written.contentDocument.write('<p>eingebettet</p>');
  written.contentDocument.close();
  await sleep(300);
  for (const frame of [empty, written]) {
    log('frame ' + typeof frame.contentWindow.__HOST_BRIDGE__ + ' ' + typeof frame.contentWindow.kestrunBridge);
  }
});)js");
    // The bridge script takes the binding away in every document before the document's own scripts run;
    // the host also refuses binding calls from any context but the app's top-level document.
    EXPECT_EQ(expectLine(*host), "page object undefined");
    EXPECT_EQ(expectLine(*host), "frame undefined undefined");
    EXPECT_EQ(expectLine(*host), "frame undefined undefined");
}

TEST_F(HostTest, TheTrayIconIsTheApplicationIconWithItsTooltip) {
    // Stands in for the desktop's tray and must be on the bus before the host looks for it.
    FakeTrayWatcher watcher;
    ASSERT_TRUE(watcher.owned()) << "another tray watcher runs on this bus";
    auto host = startHost("log('loaded');");
    // Used as a signal that the host is up before its tray item is read.
    EXPECT_EQ(expectLine(*host), "loaded");
    auto item = watcher.itemProperties();
    EXPECT_EQ(item["Title"], "Kestrun");
    EXPECT_EQ(item["IconAccessibleDesc"], "Kestrun");
    EXPECT_EQ(item["Status"], "Active");
    EXPECT_EQ(item["IconName"], "kestrun");
    // The icon is given by name, so the tray can find it only if a matching file lies in the
    // announced theme folder.
    EXPECT_TRUE(fs::exists(fs::path(item["IconThemePath"]) / "kestrun.png")) << item["IconThemePath"];
    EXPECT_EQ(watcher.menuEntries(item["Menu"]), 0) << "the tray offers no menu entries";
}

// Starts the program directly and not through startHost, as no page will load. Both display
// variables are emptied so that neither X11 nor Wayland can be reached.
TEST_F(HostTest, WithoutADisplayTheStartFailsWithItsMessage) {
    ChildProgram host({executable()}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true);
    auto line = host.waitForLine("Fehler beim Starten der Kestrun-App");
    ASSERT_TRUE(line) << host.output();
    // The awaited prefix is cut off, so the rest starts with the colon.
    EXPECT_EQ(*line, ": keine grafische Sitzung erreichbar");
    auto exitCode = host.waitForExit();
    ASSERT_TRUE(exitCode);
    EXPECT_EQ(*exitCode, 1);
}

// Goes through enabling and disabling from the page and compares the bridge's answers with the
// file in the config folder.
TEST_F(HostTest, StartWithTheSessionWritesAnAutostartEntry) {
    auto host = startHost(R"js(run(async () => {
  const autostart = window.__HOST_BRIDGE__.autostart;
  log('before ' + (await autostart.isEnabled()));
  await autostart.enable();
  log('enabled ' + (await autostart.isEnabled()));
  log('entry');
  await sleep(300);
  await autostart.disable();
  log('disabled ' + (await autostart.isEnabled()));
});)js");
    EXPECT_EQ(expectLine(*host), "before false");
    EXPECT_EQ(expectLine(*host), "enabled true");
    EXPECT_EQ(expectLine(*host), "entry");
    // Read after the page logged "entry"; the page then pauses 300 ms before it disables
    // autostart, which removes the file.
    std::string entry = read(folder_ / "config" / "autostart" / "org.kestrun.kestrun.desktop");
    // The line breaks on both sides make this match a whole line: the quoted path of the program
    // followed by --autostart, the argument the window test also uses.
    EXPECT_NE(entry.find("\nExec=\"" + executable() + "\" --autostart\n"), std::string::npos) << entry;
    EXPECT_EQ(expectLine(*host), "disabled false");
    EXPECT_FALSE(fs::exists(folder_ / "config" / "autostart" / "org.kestrun.kestrun.desktop"));
}

TEST_F(HostTest, ClosingTheWindowEndsTheProcessAndItsBrowser) {
    auto host = startHost(R"js(run(async () => {
  await waitFor(() => pageText().includes('Willkommen zurück'), 'sign-in screen');
  log('closing');
  hostTest('close', {});
});)js");
    EXPECT_EQ(expectLine(*host), "closing");
    auto exitCode = host->waitForExit();
    ASSERT_TRUE(exitCode) << "the host still runs after its window was closed";
    EXPECT_EQ(*exitCode, 0);
    // Searches for the profile path, which is unique to this test, so browsers of other tests or
    // of the desktop are not counted.
    EXPECT_EQ(processesMentioning((folder_ / "data").string()), std::vector<int>{})
        << "a browser process of the host's profile outlived the host";
}

// SIGTERM is what a session sends at its end. The host must handle it and leave with code 0
// instead of dying from the signal.
TEST_F(HostTest, EndedFromOutsideTheHostTakesItsBrowserAlong) {
    auto host = startHost(R"js(run(async () => {
  await waitFor(() => pageText().includes('Willkommen zurück'), 'sign-in screen');
  log('loaded');
});)js");
    // Fatal, so that the signal is sent to a host whose browser is known to be running.
    ASSERT_EQ(expectLine(*host), "loaded");
    kill(host->pid(), SIGTERM);
    auto exitCode = host->waitForExit();
    ASSERT_TRUE(exitCode);
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(processesMentioning((folder_ / "data").string()), std::vector<int>{})
        << "the browser still used the profile after the host had ended";
}

TEST_F(HostTest, ABrowserThatEndsOnItsOwnEndsTheHostWithItsMessage) {
    auto host = startHost(R"js(run(async () => {
  await waitFor(() => pageText().includes('Willkommen zurück'), 'sign-in screen');
  log('loaded');
});)js",
                          {}, {}, true);
    ASSERT_EQ(expectLine(*host), "loaded");
    // The browser's main process is the one started with the host's profile and the DevTools pipe.
    std::vector<int> browsers;
    // The flag finds browsers driven through a pipe; the profile path then narrows them down to
    // the one of this test.
    for (int pid : processesMentioning("--remote-debugging-pipe")) {
        if (read(fs::path("/proc") / std::to_string(pid) / "cmdline").find((folder_ / "data").string()) !=
            std::string::npos)
            browsers.push_back(pid);
    }
    // Without a process to kill, the host would keep running and the wait below would fail for a
    // misleading reason.
    ASSERT_FALSE(browsers.empty());
    for (int pid : browsers) kill(pid, SIGKILL);
    auto line = host->waitForLine("Kestrun wird beendet: ");
    ASSERT_TRUE(line) << host->output();
    // 137 is 128 plus 9, the usual way to express an end by SIGKILL.
    EXPECT_EQ(*line, "das Chromium-Fenster wurde unerwartet beendet (Exit-Code 137).");
    auto exitCode = host->waitForExit();
    ASSERT_TRUE(exitCode);
    // Unlike closing the window, which gives 0, losing the browser counts as a failure.
    EXPECT_EQ(*exitCode, 1);
}

TEST_F(HostTest, WithoutABrowserTheStartSaysWhatToInstall) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::string message;
    };
    // The first case leaves a search path without a browser, the second names a browser that does
    // not exist. Each must have its own advice, as the remedy differs.
    const Case cases[] = {
        {{{"PATH", (folder_ / "empty").string()}},
         ": Kein Chromium-Browser gefunden: Kestrun zeigt sein Fenster mit Chromium. Installiere das Paket "
         "„chromium“ (sudo apt install chromium) oder nenne einen Chromium-Browser mit der Variablen "
         "KESTRUN_BROWSER."},
        {{{"KESTRUN_BROWSER", "/nirgends/chromium"}},
         ": Der mit KESTRUN_BROWSER genannte Browser „/nirgends/chromium“ wurde nicht gefunden oder ist "
         "nicht "
         "ausführbar. Nenne dort den Pfad eines Chromium-Browsers."},
    };
    for (const auto& [environment, message] : cases) {
        // The errors are requested too, since the message is awaited in the output. The script
        // would log only if a window opened after all.
        auto host = startHost("log('no window expected');", {}, environment, true);
        auto line = host->waitForLine("Fehler beim Starten der Kestrun-App");
        ASSERT_TRUE(line) << host->output();
        EXPECT_EQ(*line, message);
        auto exitCode = host->waitForExit();
        ASSERT_TRUE(exitCode);
        EXPECT_EQ(*exitCode, 1);
    }
}

// Needs no running host: it searches the bytes of the finished program for strings the hooks could
// not do without.
TEST(ShippedHost, CarriesNoTestHooks) {
    // The shipped program has no code that reads the test variable or switches on stand-in devices.
    std::string program = read(KESTRUN_SHIPPED_EXECUTABLE);
    // A wrong path would make read return an empty string, in which no hook is found; the minimum
    // size keeps the test from passing that way.
    ASSERT_GT(program.size(), 1000000U);
    for (const char* hook : {"KESTRUN_TEST_SCRIPT", "use-fake-device-for-media-stream", "kestrunTest"}) {
        EXPECT_EQ(program.find(hook), std::string::npos) << hook;
    }
    // Counter-check on the test build: the search does find the variable's name where the hook is
    // compiled in.
    EXPECT_NE(read(executable()).find("KESTRUN_TEST_SCRIPT"), std::string::npos) << "the test build has them";
}

int main(int argc, char** argv) {
    // Takes the options meant for the test framework out of the arguments before GTK sees the
    // rest.
    testing::InitGoogleTest(&argc, argv);
    // GTK must be initialised before screenColours asks for the root window. The _check variant
    // returns false without a display, where gtk_init would end the program with its own message.
    if (!gtk_init_check(&argc, &argv)) {
        std::cerr << "no X display: run this through host/tests/run-xvfb.sh\n";
        return 1;
    }
    return RUN_ALL_TESTS();
}
