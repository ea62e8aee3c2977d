#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrun::model {

struct Attachment {
    std::string url;
    std::string filename;
    std::string mimetype;
    std::int64_t size = 0;
    bool is_spoiler = false;
};

struct ReplyPreview {
    std::string username;
    std::string content;
};

struct Reaction {
    std::string emoji;
    std::vector<std::string> users;  // in the order they reacted
};

struct PollOption {
    std::string id;
    std::string text;
    std::optional<std::string> emoji;
    std::vector<std::string> voter_ids;
    std::vector<std::string> voter_names;
};

struct Poll {
    std::string id;
    std::string question;
    std::vector<PollOption> options;
    bool allow_multiple = false;
    bool anonymous = false;
    bool closed = false;
    std::optional<std::string> expires_at;
};

struct Message {
    std::string id;
    std::string channel_id;
    std::string user_id;  // for a webhook's message, the webhook's id
    std::string username;
    std::optional<std::string> avatar;
    std::string content;
    std::string created_at;
    std::optional<std::string> edited_at;
    bool pinned = false;
    // Set for a message a webhook posted; its `user_id` is then the webhook's id too, and the stored author
    // is the webhook's maker.
    std::optional<std::string> webhook_id;
    std::optional<std::string> reply_to_id;
    std::optional<ReplyPreview> reply_message;
    std::vector<Attachment> attachments;
    std::vector<Reaction> reactions;
    std::optional<Poll> poll;
};

// A poll as its author asks for it.
struct NewPoll {
    std::string question;
    std::vector<std::string> options;
    bool allow_multiple = false;
    bool anonymous = false;
    std::optional<double> duration_hours;
    std::optional<std::string> reply_to;
};

struct DirectMessage {
    std::string id;
    std::string sender_id;
    std::string receiver_id;
    std::string username;
    std::optional<std::string> avatar;
    std::string content;
    std::string created_at;
    std::optional<std::string> edited_at;
    std::optional<std::string> reply_to_id;
    std::optional<ReplyPreview> reply_message;
    std::optional<Attachment> attachment;
};

}  // namespace kestrun::model
