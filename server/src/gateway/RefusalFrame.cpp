/*
 * Turns a refusal into the JSON frame that answers the client. frameFor() looks at a refused voice
 * entry first, then at the refusal's reason, and last at the refused type. refusalFrame() takes
 * that frame and adds what the client needs to restore a refused message.
 */
#include "gateway/RefusalFrame.hpp"

namespace kestrun::gateway {
namespace {

boost::json::object frameFor(const domain::Refusal& refusal, const std::string& refusedType,
                             const std::string& channelId) {
    using Reason = domain::Refusal::Reason;
    // A refused voice entry, whatever the reason, is told the way the voice controls show it.
    if (refusedType == "voice_join") return {{"type", "voice_join_error"}, {"error", refusal.what()}};
    // The reason wins over the refused type: a "send_dm" refused for SlowMode gets slowmode_error,
    // not dm_error.
    switch (refusal.reason()) {
        case Reason::SlowMode:
            return {{"type", "slowmode_error"},
                    {"channelId", channelId},
                    {"retryAfter", refusal.retryAfterSeconds()}};
        case Reason::TimedOut: {
            boost::json::object frame{{"type", "timeout_active"}};
            // The field is left out when the refusal carries no end time.
            if (refusal.timedOutUntil()) frame["until"] = *refusal.timedOutUntil();
            return frame;
        }
        case Reason::AutoMod:
            return {{"type", "automod_blocked"}, {"reason", refusal.what()}};
        case Reason::Plain:
            break;
    }
    if (refusedType == "send_dm" || refusedType == "join_dm")
        return {{"type", "dm_error"}, {"error", refusal.what()}};
    return {{"type", "message_error"}, {"channelId", channelId}, {"error", refusal.what()}};
}

}  // namespace

boost::json::object refusalFrame(const domain::Refusal& refusal, const std::string& refusedType,
                                 const std::string& channelId, const boost::json::object& refusedFrame) {
    boost::json::object frame = frameFor(refusal, refusedType, channelId);
    // Only the two sending types carry text back; a refused "join_dm" gets the bare dm_error.
    if (refusedType != "send_message" && refusedType != "send_dm") return frame;
    frame["refused"] = refusedType;
    // The field comes from the client's own frame, so it may be absent or of another type and is
    // copied only when it is a string.
    if (const auto* content = refusedFrame.if_contains("content"); content && content->is_string())
        frame["content"] = *content;
    if (const auto* thread = refusedFrame.if_contains("threadId"); thread && thread->is_string())
        frame["threadId"] = *thread;
    return frame;
}

}  // namespace kestrun::gateway
