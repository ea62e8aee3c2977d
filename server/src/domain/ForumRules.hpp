#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/Forum.hpp"

namespace kestrun::domain {

constexpr std::size_t kMaxForumTitleLength = 150;
constexpr std::size_t kForumPreviewLength = 200;
constexpr std::size_t kMaxForumTagNameLength = 50;

// Each check throws a Refusal with a German text when the value is not acceptable.

// The title trimmed: 1 to 150 characters.
std::string forumPostTitle(const std::string& title);

// What the post list shows under a title: the text with each run of white space (line breaks too) as one
// blank, cut after 200 characters with "…".
std::string forumPreview(const std::string& content);

// The forum's tags that the author chose, in the author's order; a tag chosen twice counts once. Refuses an
// id that is not one of the forum's tags.
std::vector<model::ForumTag> chosenForumTags(const std::vector<std::string>& chosenIds,
                                             const std::vector<model::ForumTag>& forumTags);

// A tag's name trimmed: 1 to 50 characters, not the name of another of the forum's tags in any letter case.
std::string forumTagName(const std::string& name, const std::vector<model::ForumTag>& forumTags);

// A tag's emoji: none for nothing or blanks, otherwise exactly one Unicode emoji.
std::optional<std::string> forumTagEmoji(const std::optional<std::string>& emoji);

// "list" or "gallery", and "activity", "new" or "top"; refuses any other value.
model::ForumViewPrefs forumViewPrefs(const std::string& viewMode, const std::string& sortMode);

}  // namespace kestrun::domain
