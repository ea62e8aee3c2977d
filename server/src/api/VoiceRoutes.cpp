/*
 * Registers two routes for signed-in users, one for a voice channel token and one for a screen
 * sharing ingress. Both read "channelId" from the body and leave the decision and the result to
 * `VoiceTokens`, held by reference.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/VoiceTokens.hpp"
#include "wire/AnswerJson.hpp"

namespace kestrun::api {

void addVoiceRoutes(Router& router, domain::AuthService& auth, domain::VoiceTokens& voiceTokens) {
    SignedInRoutes(router, auth)
        .post("/voice/token", "A token for a voice channel", BodyKind::Json,
              [&voiceTokens](const SignedInCall& call) {
                  std::string channelId = requireString(parseObject(call.request), "channelId");
                  return jsonResponse(200, wire::voiceAccessToJson(voiceTokens.issue(call.user, channelId)));
              });
    SignedInRoutes(router, auth)
        .post("/voice/screenshare-ingress", "An ingress for sharing the screen", BodyKind::Json,
              [&voiceTokens](const SignedInCall& call) {
                  std::string channelId = requireString(parseObject(call.request), "channelId");
                  // The flag is true only when the header is exactly "https"; a missing header or
                  // another spelling such as "HTTPS" gives false.
                  domain::VoiceTokens::RequestOrigin origin{
                      call.request.header("host"), call.request.header("x-forwarded-proto") == "https"};
                  return jsonResponse(200, wire::screenIngressToJson(
                                               voiceTokens.screenIngress(call.user, channelId, origin)));
              });
}

}  // namespace kestrun::api
