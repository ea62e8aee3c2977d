#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrun::model {

// A planned event of a server as one viewer sees it: `interested_by_me` is that viewer's.
struct ServerEvent {
    std::string id;
    std::string server_id;
    std::optional<std::string> channel_id;
    std::string creator_id;
    std::string name;
    std::optional<std::string> description;
    std::string start_time;
    std::optional<std::string> end_time;
    std::string created_at;
    std::int64_t participant_count = 0;
    bool interested_by_me = false;
};

// What a member asks for; times as sent, checked by the domain.
struct NewServerEvent {
    std::string name;
    std::optional<std::string> description;
    std::string start_time;
    std::optional<std::string> end_time;
    std::string channel_id;  // empty for none
};

}  // namespace kestrun::model
