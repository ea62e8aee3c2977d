#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kestrun::store {

class Database;

// What members do with channel messages besides writing them: reactions, poll votes and closing, pins,
// reports.
class MessageActionRepository {
  public:
    explicit MessageActionRepository(Database& database) : database_(database) {}

    // Adds the user's reaction, or removes it when it is there; returns true when it was added.
    bool toggleReaction(const std::string& messageId, const std::string& emoji, const std::string& userId);

    // Replaces the user's votes in the poll by what `decide` makes of the options held now. Votes of one poll
    // are changed one at a time, so two quick clicks never both count.
    using VoteDecision = std::function<std::vector<std::string>(const std::vector<std::string>& held)>;
    void vote(const std::string& pollId, const std::string& userId, const VoteDecision& decide);
    void closePoll(const std::string& pollId);
    // Closes the open polls whose end lies at or before `now` (ISO time); answers their messages' ids.
    std::vector<std::string> closeEndedPolls(const std::string& now);

    void setPinned(const std::string& messageId, bool pinned);
    // A second report of the message by the same user replaces the reason and time.
    void saveReport(const std::string& messageId, const std::string& reporterId, const std::string& reason,
                    const std::string& now);

  private:
    Database& database_;
};

}  // namespace kestrun::store
