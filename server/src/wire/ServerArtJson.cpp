/*
 * Writes emojis and stickers as JSON; the available sticker starts from serverArtToJson, so a
 * field added there reaches both.
 */
#include "wire/ServerArtJson.hpp"

namespace kestrun::wire {

boost::json::object serverArtToJson(const model::ServerArt& art) {
    return {{"id", art.id}, {"name", art.name}, {"url", art.url}};
}

boost::json::object availableStickerToJson(const model::ServerArt& sticker) {
    boost::json::object json = serverArtToJson(sticker);
    json["server_name"] = sticker.server_name;
    return json;
}

}  // namespace kestrun::wire
