/*
 * Keeps a server's moderation rules and applies them to message texts. Reading and saving the
 * rules check the caller's right, while the screening methods rely on the caller for the
 * exemption. Screening fetches the rules for each text that is not exempt, returns silently when
 * it may pass and throws a Refusal when it may not.
 */
#include "domain/AutoMod.hpp"

#include "domain/AccessGuard.hpp"
#include "domain/AutoModRules.hpp"
#include "domain/Permissions.hpp"
#include "domain/Refusal.hpp"
#include "domain/SharedLimit.hpp"

namespace kestrun::domain {

AutoMod::AutoMod(store::Database& database, AccessGuard& access, SharedLimit& limits)
    : access_(access), rules_(database), audit_(database), limits_(limits) {}

model::AutoModSettings AutoMod::rulesOf(const std::string& serverId) {
    // A server without saved rules gets the default settings, so callers need no separate case.
    return rules_.find(serverId).value_or(model::AutoModSettings{});
}

model::AutoModSettings AutoMod::settings(const std::string& userId, const std::string& serverId) {
    access_.requireServerRight(serverId, userId, permission::ADMINISTRATOR);
    return rulesOf(serverId);
}

model::AutoModSettings AutoMod::save(const std::string& userId, const std::string& serverId,
                                     const model::AutoModSettings& settings) {
    access_.requireServerRight(serverId, userId, permission::ADMINISTRATOR);
    // The checked form is what gets saved, logged and returned, so the caller sees the rules that
    // apply from now on.
    model::AutoModSettings checked = checkedAutoModSettings(settings);
    rules_.save(serverId, checked);
    // Comes after the save, so a save that throws leaves no entry. Of the banned words only their
    // number is logged: three words give 3.
    audit_.record(serverId, userId, model::AuditAction::AutoModUpdated,
                  {{"enabled", checked.enabled},
                   {"banned_words", checked.banned_words.size()},
                   {"spam_enabled", checked.spam_enabled},
                   {"spam_threshold", checked.spam_threshold},
                   {"spam_window_seconds", checked.spam_window_seconds}});
    return checked;
}

void AutoMod::checkWords(const model::AutoModSettings& rules, const std::string& content) {
    if (bannedWordIn(content, rules.banned_words))
        throw Refusal::autoModBlocked(
            "Deine Nachricht enthält ein Wort, das auf diesem Server gesperrt ist.");
}

void AutoMod::screenNewMessage(const std::string& serverId, const std::string& authorId, bool exempt,
                               const std::string& content) {
    if (exempt) return;
    model::AutoModSettings rules = rulesOf(serverId);
    if (!rules.enabled) return;
    // Has to stay before the spam check, because admit counts the message and a banned word must
    // throw first.
    checkWords(rules, content);
    // With `spam_enabled` off, admit is not called and nothing is counted. The key joins server
    // and author, so messages in one server do not use up the author's limit in another.
    if (rules.spam_enabled &&
        !limits_
             .admit("automod/" + serverId + "/" + authorId, std::chrono::seconds(rules.spam_window_seconds),
                    rules.spam_threshold)
             .admitted)
        throw Refusal::autoModBlocked(
            "Du schreibst zu schnell. Warte ein paar Sekunden, bevor du die nächste Nachricht sendest.");
}

// Applies the word filter alone: an edit neither counts towards the spam limit nor is held back by
// it.
void AutoMod::screenEdit(const std::string& serverId, bool exempt, const std::string& content) {
    if (exempt) return;
    model::AutoModSettings rules = rulesOf(serverId);
    if (rules.enabled) checkWords(rules, content);
}

}  // namespace kestrun::domain
