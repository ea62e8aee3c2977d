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

model::VoiceAccess VoiceTokens::issue(const model::User& user, const std::string& channelId) {
    if (!server_.configured())
        throw Refusal(RefusalKind::Unavailable, "Sprachkanäle sind auf diesem Server nicht eingerichtet.");
    ChannelAccess found = access_.requireChannelRight(channelId, user.id, permission::SEE_CHANNELS);
    if (found.channel.type != model::ChannelType::Voice)
        throw Refusal(RefusalKind::BadRequest, "Das ist kein Sprachkanal.");
    if (!has(found.bits, permission::IGNORE_VOICE_LIMIT) &&
        voiceChannelFull(found.channel.user_limit, seats_.seatedIn(channelId, user.id)))
        throw Refusal(RefusalKind::Forbidden, refusal_text::kVoiceChannelFull);
    std::string claims = voiceRoomClaims(server_.api_key, user, found.channel.id, clock_());
    return {signedJwt(claims, server_.api_secret), server_.url};
}

std::string voiceRoomClaims(const std::string& apiKey, const model::User& user, const std::string& channelId,
                            std::int64_t now) {
    boost::json::object claims{
        {"iss", apiKey},
        {"sub", user.id},
        {"name", user.username},
        {"nbf", now},
        {"exp", now + VoiceTokens::kLifetimeSeconds},
        {"video", {{"room", channelId}, {"roomJoin", true}, {"canPublish", true}, {"canSubscribe", true}}},
    };
    return boost::json::serialize(claims);
}

std::string signedJwt(const std::string& claimsJson, const std::string& secret) {
    std::string signedPart = base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64Url(claimsJson);
    return signedPart + "." + base64Url(hmacSha256(secret, signedPart));
}

}  // namespace kestrun::domain
