#pragma once

#include <cstdint>
#include <string>

#include "domain/Clock.hpp"
#include "model/Community.hpp"
#include "model/User.hpp"

namespace kestrun::domain {

class AccessGuard;
class VoiceSeats;
struct ChannelAccess;

// The voice server clients talk to, and the key pair it accepts our tokens under.
struct VoiceServer {
    std::string url;  // empty: clients use their own default
    std::string api_key;
    std::string api_secret;

    bool configured() const { return !api_key.empty() && !api_secret.empty(); }
};

// Access tokens for voice channel rooms on the voice server. A token only opens the room; the seat in the
// channel that others see is taken on the gateway.
class VoiceTokens {
  public:
    // How long a token stays valid. The voice server checks it when a client enters the room (and when it
    // reconnects), so it must outlast a long evening in a channel; a later visit asks for a new token.
    static constexpr std::int64_t kLifetimeSeconds = 6 * 60 * 60;

    VoiceTokens(AccessGuard& access, const VoiceSeats& seats, VoiceServer server,
                Clock clock = systemSeconds);

    // A token for the room of a voice channel the user may see and, unless they may ignore it, whose user
    // limit still leaves them a seat.
    model::VoiceAccess issue(const model::User& user, const std::string& channelId);

    // Where the request for an ingress reached us: the host name it named, and whether it came through a
    // TLS proxy.
    struct RequestOrigin {
        std::string host;
        bool tls = false;
    };

    // The voice server's WHIP endpoint and a token for it, for a user who sits in that voice channel now.
    // The capture publishes as the user's screen companion "<user id>-screen", which may only publish.
    model::ScreenIngress screenIngress(const model::User& user, const std::string& channelId,
                                       const RequestOrigin& origin);

  private:
    ChannelAccess requireVoiceChannel(const model::User& user, const std::string& channelId);

    AccessGuard& access_;
    const VoiceSeats& seats_;
    VoiceServer server_;
    Clock clock_;
};

// The claims of a token for the room named after the channel: who it is for, valid from `now` for the
// token lifetime, allowed to join, publish and subscribe there.
std::string voiceRoomClaims(const std::string& apiKey, const model::User& user, const std::string& channelId,
                            std::int64_t now);

// The claims of the screen companion's token: identity "<user id>-screen" under the user's name, allowed to
// join and publish in the room, not to subscribe.
std::string screenIngressClaims(const std::string& apiKey, const model::User& user,
                                const std::string& channelId, std::int64_t now);

// The WHIP endpoint of the voice server: its configured address with http(s) for ws(s), or, without one,
// the address clients derive from the host they reached (plain on 7880, behind TLS on 8443).
std::string whipEndpoint(const std::string& voiceUrl, const VoiceTokens::RequestOrigin& origin);

// A JSON web token signed with HS256: header and claims in URL-safe base64, then the HMAC-SHA256 of both
// under `secret`.
std::string signedJwt(const std::string& claimsJson, const std::string& secret);

}  // namespace kestrun::domain
