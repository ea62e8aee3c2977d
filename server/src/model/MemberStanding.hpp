#pragma once

#include <vector>

#include "model/Community.hpp"

namespace kestrun::model {

// Who is asking, in one server. `member == false`: not a member at all, and nothing else counts.
struct MemberStanding {
    bool member = false;
    bool owner = false;
    std::vector<Role> roles;  // the member's roles, the everyone role included
};

}  // namespace kestrun::model
