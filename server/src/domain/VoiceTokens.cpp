/*
 * Issues the signed tokens with which a user enters a voice room or sends a screen into it. Both
 * ways first pass `requireVoiceChannel`, then their own checks, and only then are claims built and
 * signed with the server's secret. Entering is checked against time-out and user limit, screen
 * sharing against the seat the user already holds. The claims, the endpoint and the signature come
 * from free functions that use nothing but their arguments, with the time passed in from the
 * clock.
 */
#include "domain/VoiceTokens.hpp"

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <utility>

#include "domain/AccessGuard.hpp"
#include "domain/Crypto.hpp"
#include "domain/Permissions.hpp"
#include "domain/Refusal.hpp"
#include "domain/VoiceSeats.hpp"

namespace kestrun::domain {

VoiceTokens::VoiceTokens(AccessGuard& access, const VoiceSeats& seats, VoiceServer server, Clock clock)
    : access_(access), seats_(seats), server_(std::move(server)), clock_(std::move(clock)) {}

// The checks both kinds of token share. The channel comes out of the access check, so the right to
// see it is asked for before its type can be looked at.
ChannelAccess VoiceTokens::requireVoiceChannel(const model::User& user, const std::string& channelId) {
    if (!server_.configured())
        throw Refusal(RefusalKind::Unavailable, "Sprachkanäle sind auf diesem Server nicht eingerichtet.");
    ChannelAccess found = access_.requireChannelRight(channelId, user.id, permission::SEE_CHANNELS);
    if (found.channel.type != model::ChannelType::Voice)
        throw Refusal(RefusalKind::BadRequest, "Das ist kein Sprachkanal.");
    return found;
}

model::VoiceAccess VoiceTokens::issue(const model::User& user, const std::string& channelId) {
    ChannelAccess found = requireVoiceChannel(user, channelId);
    // The token is what opens the room: a timed-out member stays out of voice, as the gateway keeps them.
    access_.refuseWhileTimedOut(found.channel.server_id, user.id);
    // The user's own seat is left out of the count, so someone already inside can get a new token
    // for a full channel: with a limit of 5 and 5 seated, 4 others remain and the token is issued.
    // The right to ignore the limit skips the count.
    if (!has(found.bits, permission::IGNORE_VOICE_LIMIT) &&
        voiceChannelFull(found.channel.user_limit, seats_.seatedIn(channelId, user.id)))
        throw Refusal(RefusalKind::Forbidden, refusal_text::kVoiceChannelFull);
    std::string claims = voiceRoomClaims(server_.api_key, user, found.channel.id, clock_());
    return {signedJwt(claims, server_.api_secret), server_.url};
}

model::ScreenIngress VoiceTokens::screenIngress(const model::User& user, const std::string& channelId,
                                                const RequestOrigin& origin) {
    ChannelAccess found = requireVoiceChannel(user, channelId);
    // Sitting in the channel is what counts here; the user limit is not asked again, as the screen
    // takes no further place among the seats.
    if (!seats_.sitsIn(user.id, found.channel.id))
        throw Refusal(
            RefusalKind::Forbidden,
            "Du bist nicht in diesem Sprachkanal. Tritt ihm bei, bevor du deinen Bildschirm teilst.");
    std::string claims = screenIngressClaims(server_.api_key, user, found.channel.id, clock_());
    return {whipEndpoint(server_.url, origin), signedJwt(claims, server_.api_secret)};
}

namespace {

// The claims common to both tokens. They hold from `now` for the token's lifetime, name one room
// only and always allow publishing; whether the holder may also receive is up to the caller.
std::string roomClaims(const std::string& apiKey, const std::string& identity, const std::string& name,
                       const std::string& channelId, bool canSubscribe, std::int64_t now) {
    boost::json::object claims{
        {"iss", apiKey},
        {"sub", identity},
        {"name", name},
        {"nbf", now},
        {"exp", now + VoiceTokens::kLifetimeSeconds},
        {"video",
         {{"room", channelId}, {"roomJoin", true}, {"canPublish", true}, {"canSubscribe", canSubscribe}}},
    };
    return boost::json::serialize(claims);
}

// "host", "host:port", "[v6]" or "[v6]:port" without the port.
std::string hostName(const std::string& host) {
    // Colons inside the brackets belong to the address: "[::1]:8443" gives "[::1]". Without a
    // closing bracket, npos + 1 wraps to 0 and the result is empty, for which `whipEndpoint` puts
    // in 127.0.0.1.
    if (host.starts_with('[')) return host.substr(0, host.find(']') + 1);
    auto colon = host.find(':');
    return colon == std::string::npos ? host : host.substr(0, colon);
}

}  // namespace

std::string voiceRoomClaims(const std::string& apiKey, const model::User& user, const std::string& channelId,
                            std::int64_t now) {
    return roomClaims(apiKey, user.id, user.username, channelId, true, now);
}

// The suffix gives the screen an identity of its own beside the user's, while the shown name stays
// the same. It only sends, so it may not subscribe.
std::string screenIngressClaims(const std::string& apiKey, const model::User& user,
                                const std::string& channelId, std::int64_t now) {
    return roomClaims(apiKey, user.id + "-screen", user.username, channelId, false, now);
}

// Builds the address a screen is sent to. With a configured voice url that url decides and the
// request's origin is ignored; otherwise the host the request came in on is used, with its port
// replaced.
std::string whipEndpoint(const std::string& voiceUrl, const VoiceTokens::RequestOrigin& origin) {
    constexpr std::string_view kPath = "/whip/v1";
    if (voiceUrl.empty()) {
        const char* base = origin.tls ? "https://" : "http://";
        const char* port = origin.tls ? ":8443" : ":7880";
        std::string host = hostName(origin.host);
        return base + (host.empty() ? std::string("127.0.0.1") : host) + port + std::string(kPath);
    }
    std::string url = voiceUrl;
    while (url.ends_with('/')) url.pop_back();
    if (url.starts_with("ws://"))
        url.replace(0, 2, "http");
    else if (url.starts_with("wss://"))
        url.replace(0, 3, "https");
    return url + std::string(kPath);
}

// The signature covers the encoded header and claims with the dot between them, exactly as they
// are sent, so the same string is both signed and returned.
std::string signedJwt(const std::string& claimsJson, const std::string& secret) {
    std::string signedPart = base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64Url(claimsJson);
    return signedPart + "." + base64Url(hmacSha256(secret, signedPart));
}

}  // namespace kestrun::domain
