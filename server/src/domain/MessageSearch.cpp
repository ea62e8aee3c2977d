/*
 * Answers a search within one server by turning the asker's question into a repository query and
 * the resulting page into hits with channel name and author colour. Input is checked first, then
 * the channels are narrowed to those the asker can see, and only these ids reach the query. Paging
 * works through a short text cursor: the answer carries one if there is more, and the client sends
 * it back to continue.
 */
#include "domain/MessageSearch.hpp"

#include <charconv>
#include <map>

#include "domain/AccessGuard.hpp"
#include "domain/PermissionCache.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"
#include "store/ChannelRepository.hpp"
#include "store/MessageSearchRepository.hpp"
#include "store/PeopleRepository.hpp"
#include "store/SearchWords.hpp"

namespace kestrun::domain {
namespace {

// A missing or empty filter means no restriction. The comparison is exact, so "Image" is refused.
std::optional<model::AttachmentKind> attachmentKindOf(const std::optional<std::string>& has) {
    if (!has || has->empty()) return std::nullopt;
    if (*has == "image") return model::AttachmentKind::Image;
    if (*has == "file") return model::AttachmentKind::File;
    throw Refusal(RefusalKind::BadRequest, "Als Anhang-Filter gibt es nur \"image\" und \"file\".");
}

// Too small a limit is refused, while too large a one is quietly lowered to kMaxLimit.
int limitOf(const std::optional<int>& limit) {
    if (!limit) return MessageSearch::kDefaultLimit;
    if (*limit < 1) {
        throw Refusal(RefusalKind::BadRequest, "Die Anzahl der Ergebnisse muss mindestens 1 sein.");
    }
    return std::min(*limit, MessageSearch::kMaxLimit);
}

// A name as the author filter takes it: an "@" before it, as the mention is written, is not part of it.
std::string authorName(const std::string& from) {
    // Trimmed again after the "@", so " @ ada" gives "ada". A lone "@" gives an empty name, which
    // the search treats as no author filter.
    std::string name = trim(from);
    if (!name.empty() && name.front() == '@') name = trim(name.substr(1));
    return name;
}

const char* const kBadCursor =
    "Die Suche kann an dieser Stelle nicht fortgesetzt werden. Bitte suche erneut.";

// The colour of the member's highest role other than the everyone role; none without such a role.
std::optional<std::string> roleColorOf(const model::MemberStanding& standing) {
    const model::Role* highest = nullptr;
    for (const model::Role& role : standing.roles) {
        if (role.name == "everyone") continue;
        // Only a strictly higher position replaces the current one, so of two roles at the same
        // position the first in the list gives the colour.
        if (!highest || role.position > highest->position) highest = &role;
    }
    if (!highest) return std::nullopt;
    return highest->color;
}

}  // namespace

MessageSearch::MessageSearch(store::Database& database, AccessGuard& access)
    : access_(access), database_(database) {}

// One letter for `exact`, then the position if there is one: exact with `before` 120 gives "e120",
// not exact without a position gives "f". `cursorOf` must read whatever this writes, so change
// both together.
std::string MessageSearch::cursorText(const model::SearchCursor& cursor) {
    return std::string(cursor.exact ? "e" : "f") + (cursor.before ? std::to_string(*cursor.before) : "");
}

model::SearchCursor MessageSearch::cursorOf(const std::string& text) {
    if (text.empty() || (text[0] != 'e' && text[0] != 'f'))
        throw Refusal(RefusalKind::BadRequest, kBadCursor);
    model::SearchCursor cursor{text[0] == 'e', std::nullopt};
    if (text.size() == 1) return cursor;
    long long before = 0;
    auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), before);
    // The number must fill the rest of the text and fit: "e12x" stops early, "e-5" is negative,
    // and a number too big for long long sets the error. All of them are refused.
    if (error != std::errc() || end != text.data() + text.size() || before < 0) {
        throw Refusal(RefusalKind::BadRequest, kBadCursor);
    }
    cursor.before = before;
    return cursor;
}

SearchAnswer MessageSearch::search(const std::string& userId, const std::string& serverId,
                                   const SearchQuestion& question) {
    store::ChannelRepository channels(database_);
    store::MessageSearchRepository messages(database_);
    store::PeopleRepository people(database_);
    // Comes before everything else, so someone who is not a member learns nothing about the
    // server's channels.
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
    if (question.cursor && !question.cursor->empty()) search.cursor = cursorOf(*question.cursor);

    // Only channels the asker sees now; a named channel must be one of them.
    std::map<std::string, model::Channel> visible;
    auto overwrites = channels.overwritesOfServer(serverId);
    for (model::Channel& channel : channels.channels(serverId)) {
        // `overwrites[channel.id]` gives an empty entry for a channel without overwrites, so such
        // a channel is judged by the roles alone.
        if (access_.audience(channel, overwrites[channel.id]).sees(userId)) {
            visible.emplace(channel.id, std::move(channel));
        }
    }
    if (question.channel_id && !question.channel_id->empty()) {
        // A hidden channel and one that does not exist get the same refusal, so the answer does
        // not reveal which it was.
        if (!visible.count(*question.channel_id)) {
            throw Refusal(RefusalKind::NotFound, refusal_text::kChannelNotFound);
        }
        search.channel_ids = {*question.channel_id};
    } else {
        for (const auto& [id, channel] : visible) search.channel_ids.push_back(id);
    }
    if (question.from && !authorName(*question.from).empty()) {
        auto authorId = people.userIdByNameKey(usernameKey(authorName(*question.from)));
        // An unknown author is not an error: nobody by that name wrote anything, so the answer is
        // empty and no query runs.
        if (!authorId) return {};
        search.author_id = *authorId;
    }

    model::SearchPage page = messages.search(search);
    SearchAnswer answer{{}, page.total, page.total_exact, std::nullopt};
    if (page.next) answer.next_cursor = cursorText(*page.next);
    for (model::Message& message : page.messages) {
        // `at` relies on the query returning messages from `channel_ids` only, all of which are
        // keys of `visible`; it throws for any other channel.
        const model::Channel& channel = visible.at(message.channel_id);
        // Only the author's standing is needed here, not who sees the channel, so no overwrites
        // are passed. The colour is fetched before the message is moved into the hit.
        auto color = roleColorOf(access_.audience(channel, {}).standing(message.user_id));
        answer.hits.push_back({std::move(message), channel.name, std::move(color)});
    }
    return answer;
}

}  // namespace kestrun::domain
