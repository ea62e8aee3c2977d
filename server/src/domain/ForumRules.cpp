/*
 * Turns raw forum input into the values that get stored, or throws a Refusal. The functions keep
 * no state and read no store: the caller passes in the forum's current tags, so the tag checks are
 * only as fresh as that list. Text is trimmed before it is measured, and lengths count characters
 * rather than bytes.
 */
#include "domain/ForumRules.hpp"

#include <algorithm>

#include "domain/ReactionEmoji.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {
namespace {

// UTF-8 marks the second and later bytes of a character with the top bits 10. For "ü", bytes C3
// BC, C3 gives C0 and starts a character, while BC gives 80 and continues it.
bool isContinuationByte(unsigned char ch) { return (ch & 0xC0) == 0x80; }

std::string lowerAscii(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which bytes of non-ASCII text can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return text;
}

}  // namespace

std::string forumPostTitle(const std::string& title) {
    std::string trimmed = trim(title);
    if (trimmed.empty()) throw Refusal(RefusalKind::BadRequest, "Bitte gib einen Titel ein.");
    checkOneLine(trimmed, "Der Titel darf keine Zeilenumbrüche enthalten.");
    if (codePointCount(trimmed) > kMaxForumTitleLength)
        throw Refusal(RefusalKind::BadRequest, "Der Titel darf höchstens 150 Zeichen lang sein.");
    return trimmed;
}

std::string forumPreview(const std::string& content) {
    std::string flat;
    bool blank = false;
    for (char ch : trim(content)) {
        if (std::string(" \t\r\n\f\v").find(ch) != std::string::npos) {
            // White space is only remembered here and written as one blank before the next visible
            // character, so "a \n b" becomes "a b".
            blank = true;
            continue;
        }
        if (blank) flat += ' ';
        blank = false;
        flat += ch;
    }
    std::size_t characters = 0;
    for (std::size_t at = 0; at < flat.size(); ++at) {
        if (isContinuationByte(static_cast<unsigned char>(flat[at]))) continue;
        // Reached at the first byte of character 201, so a text of exactly 200 stays whole and a
        // cut never splits a character. The trim drops a blank left just before the "…".
        if (characters == kForumPreviewLength) return trim(flat.substr(0, at)) + "…";
        ++characters;
    }
    return flat;
}

std::vector<model::ForumTag> chosenForumTags(const std::vector<std::string>& chosenIds,
                                             const std::vector<model::ForumTag>& forumTags) {
    std::vector<model::ForumTag> chosen;
    for (const auto& id : chosenIds) {
        auto tag = std::find_if(forumTags.begin(), forumTags.end(),
                                [&](const model::ForumTag& each) { return each.id == id; });
        // One unknown id refuses the whole choice; it is not skipped.
        if (tag == forumTags.end())
            throw Refusal(RefusalKind::BadRequest, "Diesen Tag gibt es in diesem Forum nicht.");
        bool already = std::any_of(chosen.begin(), chosen.end(),
                                   [&](const model::ForumTag& each) { return each.id == id; });
        if (!already) chosen.push_back(*tag);
    }
    return chosen;
}

std::string forumTagName(const std::string& name, const std::vector<model::ForumTag>& forumTags) {
    std::string trimmed = trim(name);
    if (trimmed.empty()) throw Refusal(RefusalKind::BadRequest, "Bitte gib einen Namen für den Tag ein.");
    checkOneLine(trimmed);
    if (codePointCount(trimmed) > kMaxForumTagNameLength)
        throw Refusal(RefusalKind::BadRequest, "Der Name eines Tags darf höchstens 50 Zeichen lang sein.");
    // Lower case serves only the comparison: "News" conflicts with an existing "news", but the
    // name is returned as it was typed.
    std::string key = lowerAscii(trimmed);
    for (const auto& tag : forumTags) {
        if (lowerAscii(tag.name) == key)
            throw Refusal(RefusalKind::Conflict, "Diesen Tag gibt es in diesem Forum schon.");
    }
    return trimmed;
}

std::optional<std::string> forumTagEmoji(const std::optional<std::string>& emoji) {
    if (!emoji || trim(*emoji).empty()) return std::nullopt;
    std::string text = trim(*emoji);
    // Server emojis are written ":name:", which a tag cannot show.
    if (text.front() == ':' || !acceptableReactionEmoji(text))
        throw Refusal(RefusalKind::BadRequest, "Als Emoji eines Tags geht nur ein einzelnes Emoji.");
    return text;
}

model::ForumViewPrefs forumViewPrefs(const std::string& viewMode, const std::string& sortMode) {
    if (viewMode != "list" && viewMode != "gallery")
        throw Refusal(RefusalKind::BadRequest, "Die Ansicht muss \"list\" oder \"gallery\" sein.");
    if (sortMode != "activity" && sortMode != "new" && sortMode != "top")
        throw Refusal(RefusalKind::BadRequest,
                      "Die Sortierung muss \"activity\", \"new\" oder \"top\" sein.");
    return {viewMode, sortMode};
}

}  // namespace kestrun::domain
