#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrun::model {

enum class ChannelType { Text, Voice, Forum };

// The type's name as stored and as clients read it: "text", "voice" or "forum".
std::string channelTypeName(ChannelType type);
std::optional<ChannelType> parseChannelType(std::string_view name);

}  // namespace kestrun::model
