#include <gtest/gtest.h>
#include <sodium.h>

#include <boost/json.hpp>
#include <string>
#include <vector>

#include "Compressed.hpp"
#include "core/AppOrigin.hpp"
#include "core/BridgeGate.hpp"

using namespace kestrun::host;
namespace json = boost::json;

namespace {

std::string header(const AppResponse& response, const std::string& name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) return value;
    }
    return "(none)";
}

class AppOriginTest : public testing::Test {
  protected:
    std::vector<unsigned char> page_ = compressed("<!doctype html><p>Start</p>");
    std::vector<unsigned char> script_ = compressed("console.log(1)");
    std::vector<unsigned char> sources_ = compressed(
        R"json({"origins":["http://127.0.0.1:8080","ws://127.0.0.1:8080","wss://voice.example:8443",
                    "javascript:alert(1)","http://evil.example;script-src *"]})json");
    std::vector<EmbeddedAsset> entries_{{"/index.html", page_.data(), page_.size()},
                                        {"/assets/index-1.js", script_.data(), script_.size()},
                                        {"/content-sources.json", sources_.data(), sources_.size()}};
    AssetTable assets_{entries_};
};

}  // namespace

TEST(OriginOfUrl, KeepsSchemeAndAuthorityOfWebAddressesOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://kestrun.invalid/index.html?x#y", "https://kestrun.invalid"},
        {"HTTP://127.0.0.1:8080/api", "http://127.0.0.1:8080"},
        {"wss://voice.example:8443", "wss://voice.example:8443"},
        {"https://kestrun.invalid.evil.example/", "https://kestrun.invalid.evil.example"},
        {"https://user@kestrun.invalid/", ""},
        {"data:text/html,x", ""},
        {"javascript:alert(1)", ""},
        {"https://", ""},
        {"http://a b/", ""},
    };
    for (const auto& [url, origin] : cases) EXPECT_EQ(originOfUrl(url), origin) << url;
    EXPECT_TRUE(onAppOrigin("https://kestrun.invalid/assets/x.js"));
    EXPECT_FALSE(onAppOrigin("https://kestrun.invalid.evil.example/"));
    EXPECT_FALSE(onAppOrigin("http://kestrun.invalid/"));
}

TEST_F(AppOriginTest, ThePolicyAdmitsOnlyTheBuiltAddresses) {
    std::string policy = appPagePolicy(buildOriginsOf(assets_));
    EXPECT_NE(policy.find("script-src 'self';"), std::string::npos) << policy;
    EXPECT_NE(
        policy.find("connect-src 'self' http://127.0.0.1:8080 ws://127.0.0.1:8080 wss://voice.example:8443 "
                    "https://voice.example:8443;"),
        std::string::npos)
        << policy;
    EXPECT_NE(policy.find("media-src 'self' data: blob: http://127.0.0.1:8080;"), std::string::npos)
        << policy;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
    EXPECT_EQ(policy.find("javascript"), std::string::npos);
    EXPECT_EQ(policy.find("script-src *"), std::string::npos) << "an entry cannot add a directive";
    EXPECT_EQ(appPagePolicy({}).find("connect-src 'self';"), appPagePolicy({}).find("connect-src"));
}

TEST_F(AppOriginTest, RequestsAreAnsweredFromTheEmbeddedFiles) {
    struct Case {
        std::string method;
        std::string url;
        int status;
        std::string contentType;
        std::string body;
    };
    const Case cases[] = {
        {"GET", "https://kestrun.invalid/", 200, "text/html; charset=utf-8", "<!doctype html><p>Start</p>"},
        {"GET", "https://kestrun.invalid/index.html", 200, "text/html; charset=utf-8",
         "<!doctype html><p>Start</p>"},
        {"GET", "https://kestrun.invalid/login?next=%2Fapp#top", 200, "text/html; charset=utf-8",
         "<!doctype html><p>Start</p>"},
        {"GET", "https://kestrun.invalid/assets/index-1.js?v=2", 200, "text/javascript; charset=utf-8",
         "console.log(1)"},
        {"HEAD", "https://kestrun.invalid/assets/index-1.js", 200, "text/javascript; charset=utf-8", ""},
        {"GET", "https://kestrun.invalid/assets/missing.js", 404, "text/plain; charset=utf-8",
         "Nicht gefunden: /assets/missing.js"},
        {"GET", "https://kestrun.invalid/../../etc/passwd.txt", 404, "text/plain; charset=utf-8",
         "Nicht gefunden: /../../etc/passwd.txt"},
        {"POST", "https://kestrun.invalid/index.html", 405, "text/plain; charset=utf-8", "Nur GET und HEAD"},
        {"GET", "https://elsewhere.example/index.html", 404, "text/plain; charset=utf-8", "Nicht gefunden"},
    };
    for (const auto& [method, url, status, contentType, body] : cases) {
        AppResponse response = answerAppRequest(assets_, method, url, "default-src 'self'");
        EXPECT_EQ(response.status, status) << method << " " << url;
        EXPECT_EQ(header(response, "Content-Type"), contentType) << url;
        EXPECT_EQ(response.body, body) << url;
        EXPECT_EQ(header(response, "Content-Security-Policy"), "default-src 'self'") << url;
        EXPECT_EQ(header(response, "Cache-Control"), "no-store") << url;
    }
}

TEST_F(AppOriginTest, FulfilmentCarriesTheBodyAsBase64) {
    AppResponse response{200, {{"Content-Type", "text/plain"}}, std::string("Grüße\0!", 8)};
    json::object params = fulfilment("interception-job-7.0", response);
    EXPECT_EQ(params.at("requestId"), "interception-job-7.0");
    EXPECT_EQ(params.at("responseCode"), 200);
    EXPECT_EQ(json::serialize(params.at("responseHeaders")),
              R"([{"name":"Content-Type","value":"text/plain"}])");
    std::string encoded(params.at("body").as_string());
    std::vector<unsigned char> decoded(encoded.size());
    std::size_t length = 0;
    ASSERT_EQ(sodium_base642bin(decoded.data(), decoded.size(), encoded.data(), encoded.size(), nullptr,
                                &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded.data()), length), response.body);
}

TEST(BridgeGate, AdmitsOnlyTheAppsTopLevelDocumentInItsMainWorld) {
    BridgeGate gate("https://kestrun.invalid", "TOP");
    auto context = [](long long id, const char* origin, const char* frame, bool isDefault) {
        return json::object{{"id", id},
                            {"origin", origin},
                            {"auxData", {{"isDefault", isDefault}, {"type", "default"}, {"frameId", frame}}}};
    };
    gate.contextCreated(context(1, "://", "TOP", true));                               // the start page
    gate.contextCreated(context(2, "https://kestrun.invalid", "TOP", true));           // the app
    gate.contextCreated(context(3, "https://kestrun.invalid", "CHILD", true));         // a frame of the app
    gate.contextCreated(context(4, "https://kestrun.invalid", "TOP", false));          // an isolated world
    gate.contextCreated(context(5, "https://www.youtube-nocookie.com", "TOP", true));  // navigated away
    gate.contextCreated(json::object{{"id", 6}, {"origin", "https://kestrun.invalid"}});  // no frame named
    const std::pair<long long, bool> cases[] = {{1, false}, {2, true},  {3, false}, {4, false},
                                                {5, false}, {6, false}, {99, false}};
    for (const auto& [id, admitted] : cases) EXPECT_EQ(gate.admits(id), admitted) << id;
    EXPECT_EQ(gate.appContext(), 2);

    gate.contextDestroyed(2);
    EXPECT_FALSE(gate.admits(2));
    EXPECT_EQ(gate.appContext(), 0);
    gate.contextCreated(context(7, "https://kestrun.invalid", "TOP", true));
    gate.contextsCleared();
    EXPECT_FALSE(gate.admits(7)) << "a reload clears every context";
}
