#include "domain/LookAlikeNames.hpp"

#include <utility>
#include <vector>

#include "domain/NameSkeleton.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"
#include "store/LookAlikeRepository.hpp"

namespace kestrun::domain {
namespace {

// Rows filled per transaction at start-up: large enough to be quick, small enough not to hold the single
// SQLite writer for long.
constexpr int kFillBatch = 500;

}  // namespace

std::string LookAlikeNames::checkUsername(const std::string& username, const std::string& userId) {
    store::LookAlikeRepository names(database_);
    std::string skeleton = nameSkeleton(username);
    if (names.usernameTaken(skeleton, usernameKey(username), userId) ||
        (!userId.empty() && names.nicknameAroundUser(skeleton, userId)))
        throw Refusal(RefusalKind::Conflict, kLookAlikeNameText);
    return skeleton;
}

std::string LookAlikeNames::checkNickname(const std::string& nickname, const std::string& serverId,
                                          const std::string& userId) {
    store::LookAlikeRepository names(database_);
    std::string skeleton = nameSkeleton(nickname);
    if (names.nameInServer(skeleton, serverId, userId))
        throw Refusal(RefusalKind::Conflict, kLookAlikeNameText);
    return skeleton;
}

std::size_t LookAlikeNames::fillMissing() {
    store::LookAlikeRepository names(database_);
    std::size_t filled = 0;
    for (;;) {
        auto rows = names.unfilled(kFillBatch);
        if (rows.empty()) return filled;
        std::vector<std::pair<store::LookAlikeRepository::Unfilled, std::string>> skeletons;
        skeletons.reserve(rows.size());
        for (auto& row : rows) {
            std::string skeleton = nameSkeleton(row.name);
            skeletons.emplace_back(std::move(row), std::move(skeleton));
        }
        // A round that fills nothing met only names changed meanwhile, whose new skeletons are stored.
        std::size_t stored = names.fill(skeletons);
        if (stored == 0) return filled;
        filled += stored;
    }
}

}  // namespace kestrun::domain
