#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <string>

#include "model/Community.hpp"
#include "model/LinkPreview.hpp"
#include "model/User.hpp"

// Answers of requests that are not records: a new session, a stored upload, a link preview, a voice token,
// health.
namespace kestrun::wire {

boost::json::object signedInToJson(const model::SignedIn& session);
// An answer that only tells the user something, in German.
boost::json::object noticeToJson(const std::string& germanText);
boost::json::object uploadedFileToJson(const std::string& url, const std::string& filename,
                                       const std::string& mimetype, std::uint64_t size);
boost::json::object linkPreviewToJson(const model::LinkPreview& preview);
// The token, and the voice server's address when one is configured.
boost::json::object voiceAccessToJson(const model::VoiceAccess& access);

// {whipUrl, bearerToken}.
boost::json::object screenIngressToJson(const model::ScreenIngress& ingress);
boost::json::object healthToJson(bool databaseReachable);

}  // namespace kestrun::wire
