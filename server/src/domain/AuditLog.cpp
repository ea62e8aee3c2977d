/*
 * Reads one page of entries, gathers the ids that their JSON details mention and attaches current
 * names to each entry. The ids are collected over the whole page first, so that one call to
 * currentNames serves all its entries.
 */
#include "domain/AuditLog.hpp"

#include <algorithm>
#include <boost/json/parse.hpp>
#include <set>
#include <string_view>

#include "domain/AccessGuard.hpp"
#include "domain/Permissions.hpp"

namespace kestrun::domain {
namespace {

bool endsWith(std::string_view text, std::string_view end) {
    // The size test comes first because the subtraction would wrap for a text shorter than `end`,
    // and substr would then throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The ids an entry's details name: the values of keys that end in "Id", and the members of lists whose
// key ends in "Ids". `users` gets those that name a user.
void collectIds(const std::string& details, std::set<std::string>& ids, std::set<std::string>& users) {
    boost::system::error_code error;
    // With the error code, details that are not valid JSON do not throw; their entry stays in the
    // page without names.
    boost::json::value parsed = boost::json::parse(details, error);
    if (error || !parsed.is_object()) return;
    for (const auto& [key, value] : parsed.as_object()) {
        if (endsWith(key, "Id") && value.is_string()) {
            std::string id(value.as_string());
            // Copied before the move below, which leaves `id` without a usable value.
            if (key == "userId") users.insert(id);
            ids.insert(std::move(id));
        } else if (endsWith(key, "Ids") && value.is_array()) {
            for (const auto& each : value.as_array())
                if (each.is_string()) ids.insert(std::string(each.as_string()));
        }
    }
}

}  // namespace

std::vector<model::AuditLogLine> AuditLog::page(const std::string& userId, const std::string& serverId,
                                                const std::optional<std::string>& before,
                                                std::optional<int> limit) {
    access_.requireServerRight(serverId, userId, permission::ADMINISTRATOR);
    // No limit gives 50, a limit of 0 becomes 1 and 500 becomes 100.
    std::vector<model::AuditLogLine> lines =
        entries_.page(serverId, before, std::clamp(limit.value_or(kDefaultPage), 1, kLargestPage));
    if (lines.empty()) return lines;
    // named[i] holds the ids of lines[i]; `users` is shared, so a user named in several entries is
    // asked for once.
    std::vector<std::set<std::string>> named(lines.size());
    std::set<std::string> users;
    for (std::size_t i = 0; i < lines.size(); ++i) collectIds(lines[i].details, named[i], users);
    std::map<std::string, std::string> names =
        entries_.currentNames(serverId, std::vector<std::string>(users.begin(), users.end()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const std::string& id : named[i]) {
            auto found = names.find(id);
            // An id without a current name is left out of the entry's names.
            if (found != names.end()) lines[i].names.emplace(id, found->second);
        }
    }
    return lines;
}

}  // namespace kestrun::domain
