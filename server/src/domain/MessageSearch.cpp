#include "domain/MessageSearch.hpp"

#include <map>

#include "domain/AccessGuard.hpp"
#include "domain/PermissionCache.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"
#include "store/ChannelRepository.hpp"
#include "store/MessageRepository.hpp"
#include "store/PeopleRepository.hpp"
#include "store/SearchWords.hpp"

namespace kestrun::domain {
namespace {

std::optional<model::AttachmentKind> attachmentKindOf(const std::optional<std::string>& has) {
    if (!has || has->empty()) return std::nullopt;
    if (*has == "image") return model::AttachmentKind::Image;
    if (*has == "file") return model::AttachmentKind::File;
    throw Refusal(RefusalKind::BadRequest, "Als Anhang-Filter gibt es nur \"image\" und \"file\".");
}

int limitOf(const std::optional<int>& limit) {
    if (!limit) return MessageSearch::kDefaultLimit;
    if (*limit < 1) {
        throw Refusal(RefusalKind::BadRequest, "Die Anzahl der Ergebnisse muss mindestens 1 sein.");
    }
    return std::min(*limit, MessageSearch::kMaxLimit);
}

// The colour of the member's highest role other than the everyone role; none without such a role.
std::optional<std::string> roleColorOf(const model::MemberStanding& standing) {
    const model::Role* highest = nullptr;
    for (const model::Role& role : standing.roles) {
        if (role.name == "everyone") continue;
        if (!highest || role.position > highest->position) highest = &role;
    }
    if (!highest) return std::nullopt;
    return highest->color;
}

}  // namespace

MessageSearch::MessageSearch(store::Database& database, AccessGuard& access)
    : access_(access), database_(database) {}

std::vector<model::SearchHit> MessageSearch::search(const std::string& userId, const std::string& serverId,
                                                    const SearchQuestion& question) {
    store::ChannelRepository channels(database_);
    store::MessageRepository messages(database_);
    store::PeopleRepository people(database_);
    access_.requireMember(serverId, userId);
    std::string text = trim(question.text);
    std::size_t length = codePointCount(text);
    if (length < kMinLength) {
        throw Refusal(RefusalKind::BadRequest, "Der Suchbegriff muss mindestens 2 Zeichen lang sein.");
    }
    if (length > kMaxLength) {
        throw Refusal(RefusalKind::BadRequest, "Der Suchbegriff darf höchstens 200 Zeichen lang sein.");
    }
    model::MessageSearch search;
    search.words = store::searchWords(text);
    search.has = attachmentKindOf(question.has);
    search.limit = limitOf(question.limit);

    // Only channels the asker sees now; a named channel must be one of them.
    std::map<std::string, model::Channel> visible;
    auto overwrites = channels.overwritesOfServer(serverId);
    for (model::Channel& channel : channels.channels(serverId)) {
        if (access_.audience(channel, overwrites[channel.id]).sees(userId)) {
            visible.emplace(channel.id, std::move(channel));
        }
    }
    if (question.channel_id && !question.channel_id->empty()) {
        if (!visible.count(*question.channel_id)) {
            throw Refusal(RefusalKind::NotFound, refusal_text::kChannelNotFound);
        }
        search.channel_ids = {*question.channel_id};
    } else {
        for (const auto& [id, channel] : visible) search.channel_ids.push_back(id);
    }
    if (question.from && !trim(*question.from).empty()) {
        auto authorId = people.userIdByNameKey(usernameKey(trim(*question.from)));
        if (!authorId) return {};
        search.author_id = *authorId;
    }

    std::vector<model::SearchHit> hits;
    for (model::Message& message : messages.search(search)) {
        const model::Channel& channel = visible.at(message.channel_id);
        auto color = roleColorOf(access_.audience(channel, {}).standing(message.user_id));
        hits.push_back({std::move(message), channel.name, std::move(color)});
    }
    return hits;
}

}  // namespace kestrun::domain
