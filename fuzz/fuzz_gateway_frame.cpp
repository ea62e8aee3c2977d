// A client frame as the gateway receives it: JSON text that must be an object with a "type", whose fields
// are read with the gateway's field readers, as each frame type reads them.
#include <boost/json/parse.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "gateway/FrameFields.hpp"

using namespace kestrun;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    boost::system::error_code error;
    boost::json::value parsed =
        boost::json::parse(boost::json::string_view(reinterpret_cast<const char*>(data), size), error);
    if (error || !parsed.is_object()) return 0;
    const boost::json::object& frame = parsed.as_object();
    if (!gateway::textField(frame, "type")) return 0;

    for (const char* key :
         {"token", "channelId", "targetUserId", "threadId", "content", "messageId", "question"})
        gateway::textField(frame, key);
    std::optional<std::string> replyTo;
    gateway::optionalTextField(frame, "replyTo", replyTo);
    for (const char* key : {"allowMultiple", "anonymous"}) gateway::flagField(frame, key);
    std::optional<model::Attachment> attachment;
    gateway::attachmentField(frame, attachment);
    if (const auto* hours = frame.if_contains("durationHours"); hours && hours->is_number())
        hours->to_number<double>();
    if (const auto* options = frame.if_contains("options"); options && options->is_array()) {
        for (const auto& option : options->as_array()) {
            if (option.is_string()) std::string(option.as_string());
        }
    }
    return 0;
}
