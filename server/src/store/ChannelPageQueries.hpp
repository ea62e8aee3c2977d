#pragma once

#include <string>

// The queries behind a page of one channel's history. Each walks messages_by_channel_page (channel id, then
// sequence) from one end or from a message's place, so a page costs the same however long the channel is;
// their texts are fixed, so each connection compiles each once. Rows hold message_rows::kColumns and the
// sequence after them.
namespace kestrun::store::channel_pages {

// The sequence of the message, only when it is one of the channel's (bound: message id, channel). The
// pages around a message start from it: a subquery in their place would keep SQLite from walking the index
// from there.
std::string place();
// The newest `limit` messages of the channel (bound: channel), newest first.
std::string newest(int limit);
// Up to `limit` messages before the message, newest first (bound: channel, its place).
std::string before(int limit);
// The message and up to `limit - 1` after it, oldest first (bound: channel, its place).
std::string from(int limit);
// Up to `limit` messages after the message, oldest first (bound: channel, its place).
std::string after(int limit);
// Every detail of the channel's messages with a sequence from the first to the last of a page, in one
// query: attachments, reactions and polls (bound for each of these three in turn: channel, lowest sequence,
// highest sequence). Each row holds its kind first (a DetailKind), then the
// message's id; message_rows::addDetails reads them.
std::string details();
}  // namespace kestrun::store::channel_pages
