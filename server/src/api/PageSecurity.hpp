#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "http/Message.hpp"

namespace kestrun::api {

// The browser-side defences of the web client's page: a content security policy under which scripts and
// styles come only from the app itself, frames only from the players the chat embeds, and connections go
// only to this server, its voice server and the services the client build names; the page is never framed
// and sends no referrer. Images may come from any web address: link previews, GIF messages and webhook
// posts show pictures from their own hosts.
class PageSecurity {
  public:
    // The file a client build leaves beside its page, naming the outside addresses it talks to.
    static constexpr const char* kSourcesFile = "content-sources.json";

    // `buildOrigins`: what the client build names; `voiceUrl`: the configured voice server, or empty when
    // the client finds it on the page's own host.
    PageSecurity(std::vector<std::string> buildOrigins, const std::string& voiceUrl);

    // The origins named in the web root's sources file; none when it is missing or unreadable.
    static std::vector<std::string> buildOriginsOf(const std::filesystem::path& webRoot);

    // The policy for a page asked for under `host` (the request's Host header); the voice server's
    // default addresses are derived from it as the client derives them.
    std::string policyFor(const std::string& host) const;
    void addHeaders(http::Response& page, const std::string& host) const;

  private:
    std::vector<std::string> connectSources_;
    std::vector<std::string> mediaSources_;
};

// "scheme://host[:port]" of an absolute http, https, ws or wss address; empty for anything else.
std::string originOf(const std::string& url);

}  // namespace kestrun::api
