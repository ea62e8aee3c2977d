#pragma once

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <memory>

#include "gateway/Hub.hpp"

namespace kestrun::gateway {

// The frame's text, serialised once and shared by every connection it is queued to.
inline Frame frameOf(const boost::json::object& object) {
    return std::make_shared<const std::string>(boost::json::serialize(object));
}

}  // namespace kestrun::gateway
