#include "app/TestDriverHooks.hpp"

#include <boost/json.hpp>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

namespace kestrun::host {

namespace json = boost::json;

namespace {

constexpr const char* kBinding = "kestrunTest";

/// Only in test builds, and only when KESTRUN_TEST_SCRIPT names a file (set by whoever starts the host,
/// never by page content): runs that script in the app page after every load and offers it the binding
/// "kestrunTest" to print result lines on standard output, to send a bridge event as the host would, and
/// to minimise, resize or close the window. The browser then offers stand-in cameras and microphones and
/// accepts its media prompts by itself.
class ScriptHooks : public TestDriverHooks {
  public:
    explicit ScriptHooks(std::string script) : script_(std::move(script)) {}

    std::vector<std::string> browserFlags() const override {
        return {"--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream"};
    }

    void attach(BrowserWindow& window, BridgeEndpoint& bridge) override {
        window_ = &window;
        bridge_ = &bridge;
        window.addBinding(kBinding);
        window.onLoad([this] { window_->evaluate(script_); });
    }

    bool handle(const std::string& binding, const std::string& payload) override {
        if (binding != kBinding) return false;
        boost::system::error_code error;
        json::value parsed = json::parse(payload, error);
        if (error || !parsed.is_object()) return true;
        const json::object& request = parsed.get_object();
        auto field = [&](const char* key) {
            const json::value* value = request.if_contains(key);
            return value != nullptr && value->is_string() ? std::string(value->get_string()) : std::string();
        };
        const std::string op = field("op");
        if (op == "log") {
            std::cout << "KESTRUN-TEST " << field("text") << std::endl;
        } else if (op == "emit") {
            json::value eventPayload = json::parse(field("payload"), error);
            if (!error) bridge_->emit(field("event"), json::serialize(eventPayload));
        } else if (op == "hide") {
            window_->minimise();
        } else if (op == "resize") {
            auto number = [&](const char* key) {
                const json::value* value = request.if_contains(key);
                return value != nullptr && value->is_int64() ? static_cast<int>(value->get_int64()) : 0;
            };
            window_->resize(number("width"), number("height"));
        } else if (op == "close") {
            window_->closeWindow();
        }
        return true;
    }

  private:
    std::string script_;
    BrowserWindow* window_ = nullptr;
    BridgeEndpoint* bridge_ = nullptr;
};

}  // namespace

std::unique_ptr<TestDriverHooks> testDriverHooks() {
    const char* path = std::getenv("KESTRUN_TEST_SCRIPT");
    if (path == nullptr || path[0] == '\0') return nullptr;
    std::ifstream in(path);
    if (!in) {
        std::cerr << "Testskript nicht lesbar: " << path << std::endl;
        return nullptr;
    }
    return std::make_unique<ScriptHooks>(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

}  // namespace kestrun::host
