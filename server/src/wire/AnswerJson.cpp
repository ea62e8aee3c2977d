/*
 * Builds the small JSON answers that are not stored records, one function per answer and with no
 * shared state. A missing value usually means a missing key here, not null, so readers must test
 * for the key.
 */
#include "wire/AnswerJson.hpp"

#include "wire/UserJson.hpp"

namespace kestrun::wire {

// Includes the email, which memberToJson leaves out for the same user model.
boost::json::object signedInToJson(const model::SignedIn& session) {
    return {{"token", session.token}, {"user", userToJson(session.user, EmailField::Include)}};
}

boost::json::object noticeToJson(const std::string& germanText) { return {{"message", germanText}}; }

boost::json::object uploadedFileToJson(const std::string& url, const std::string& filename,
                                       const std::string& mimetype, std::uint64_t size) {
    return {{"url", url}, {"filename", filename}, {"mimetype", mimetype}, {"size", size}};
}

// Each of the three optional parts is written only when found; siteName is there in every case. A
// page with just a title gives title and siteName.
boost::json::object linkPreviewToJson(const model::LinkPreview& preview) {
    boost::json::object json;
    if (preview.title) json["title"] = *preview.title;
    if (preview.description) json["description"] = *preview.description;
    if (preview.image) json["image"] = *preview.image;
    json["siteName"] = preview.siteName;
    return json;
}

boost::json::object voiceAccessToJson(const model::VoiceAccess& access) {
    boost::json::object json{{"token", access.token}};
    // An empty address counts as not configured and drops the key.
    if (!access.url.empty()) json["url"] = access.url;
    return json;
}

boost::json::object screenIngressToJson(const model::ScreenIngress& ingress) {
    return {{"whipUrl", ingress.whip_url}, {"bearerToken", ingress.bearer_token}};
}

boost::json::object healthToJson(bool databaseReachable) {
    if (databaseReachable) return {{"status", "ok"}};
    return {{"status", "unavailable"}, {"error", "Die Datenbank ist nicht erreichbar."}};
}

}  // namespace kestrun::wire
