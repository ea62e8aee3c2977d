/*
 * Maps channel types to names and back; both functions must keep the same spellings.
 */
#include "model/ChannelType.hpp"

namespace kestrun::model {

std::string channelTypeName(ChannelType type) {
    switch (type) {
        case ChannelType::Text:
            return "text";
        case ChannelType::Voice:
            return "voice";
        case ChannelType::Forum:
            return "forum";
    }
    return "text";
}

std::optional<ChannelType> parseChannelType(std::string_view name) {
    if (name == "text") return ChannelType::Text;
    if (name == "voice") return ChannelType::Voice;
    if (name == "forum") return ChannelType::Forum;
    // Matching is exact, so "Text" or an empty name yields nullopt rather than a default.
    return std::nullopt;
}

}  // namespace kestrun::model
