#pragma once

#include <set>
#include <string>

#include "store/Database.hpp"

namespace kestrun::store {

// The names that any row of the database still refers to as "/uploads/<name>", among them every stored
// upload ("<sha256>.<extension>") still in use: attachments, avatars, banners, icons, emojis, stickers, and
// any text that names one. Every text column of every table is read, so a column added later is covered
// without a list to keep; sign-in sessions, pending account tokens and the search index hold no references of
// their own.
std::set<std::string> referencedUploadNames(Database& database);

}  // namespace kestrun::store
