#pragma once

#include <boost/json/object.hpp>

#include "model/ServerArt.hpp"

// A server's emojis and stickers as clients read them.
namespace kestrun::wire {

// `id`, `name` and `url`.
boost::json::object serverArtToJson(const model::ServerArt& art);
// The same with `server_name`, for the stickers offered over all of a user's servers.
boost::json::object availableStickerToJson(const model::ServerArt& sticker);

}  // namespace kestrun::wire
