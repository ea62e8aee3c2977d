/*
 * Checks and normalises the values that roles and channel overwrites are made of, and turns a
 * requested role order into positions. Nothing here keeps state or touches storage: a function
 * returns the value to store or throws a Refusal, so a caller that runs it before its first write
 * leaves nothing half changed. overwriteOf runs both its masks through roleBits, and rolePlaces
 * uses the actor's rank to decide which roles may move.
 */
#include "domain/RoleRules.hpp"

#include <algorithm>
#include <set>

#include "domain/Permissions.hpp"
#include "domain/Ranks.hpp"
#include "domain/ReactionEmoji.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"

namespace kestrun::domain {

std::string roleName(const std::string& text) {
    std::string name = requireName(text, "Bitte gib einen Rollennamen ein.",
                                   "Der Rollenname darf höchstens 100 Zeichen lang sein.");
    // The comparison is exact and runs on the name requireName returned, not on the raw text.
    if (name == "everyone")
        throw Refusal(
            RefusalKind::BadRequest,
            "Der Name „everyone“ gehört der Rolle aller Mitglieder. Bitte wähle einen anderen Namen.");
    return name;
}

std::string roleColor(const std::string& text) {
    // The length is tested first, so an empty text never reaches front() or begin() + 1. The
    // lambda takes unsigned char because std::isxdigit is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    bool valid =
        text.size() == 7 && text.front() == '#' &&
        std::all_of(text.begin() + 1, text.end(), [](unsigned char ch) { return std::isxdigit(ch); });
    if (!valid)
        throw Refusal(RefusalKind::BadRequest,
                      "Die Farbe muss ein „#“ mit sechs Hex-Ziffern sein, zum Beispiel #99aab5.");
    return text;
}

std::int64_t roleBits(std::int64_t bits) {
    // With the limit of 511 that the message names, 257 leaves nothing outside the mask and
    // passes, while 512 survives the masking and is refused.
    if (bits < 0 || (bits & ~permission::ALL) != 0)
        throw Refusal(
            RefusalKind::BadRequest,
            "Unbekannte Berechtigung: erlaubt sind nur die Bits 1 bis 256 (zusammen höchstens 511).");
    return bits;
}

std::optional<std::string> roleIcon(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string icon = trim(*text);
    if (icon.empty()) return std::nullopt;
    // A leading ':' is refused on its own, so a text like ":name:" fails whatever
    // acceptableReactionEmoji says about it.
    if (icon.front() == ':' || !acceptableReactionEmoji(icon))
        throw Refusal(RefusalKind::BadRequest, "Das Rollen-Icon muss ein einzelnes Emoji sein.");
    return icon;
}

model::PermissionOverwrite overwriteOf(const std::string& roleId, std::int64_t allow, std::int64_t deny) {
    roleBits(allow);
    roleBits(deny);
    // For example, allow 3 and deny 2 share bit 2 and are refused; allow 1 and deny 2 pass.
    if ((allow & deny) != 0)
        throw Refusal(RefusalKind::BadRequest,
                      "Ein Recht kann nicht zugleich erlaubt und verboten sein. Bitte wähle eins davon.");
    if (has(allow | deny, permission::ADMINISTRATOR))
        throw Refusal(RefusalKind::BadRequest,
                      "Administrator lässt sich nicht pro Kanal erlauben oder verbieten, nur über Rollen.");
    return {roleId, allow, deny};
}

std::vector<std::pair<std::string, int>> rolePlaces(const std::vector<model::Role>& roles,
                                                    const std::vector<std::string>& wantedIds,
                                                    const model::MemberStanding& actor) {
    std::set<std::string> known, wanted(wantedIds.begin(), wantedIds.end());
    for (const auto& role : roles) known.insert(role.id);
    // A duplicate makes the set smaller than the list: [A, A] gives 1 against 2. A missing or
    // foreign id makes the sets differ. Passing both tests means the list is as long as `roles`,
    // which keeps wantedIds[i] below in range.
    if (wanted.size() != wantedIds.size() || wanted != known)
        throw Refusal(RefusalKind::BadRequest, "Die neue Reihenfolge passt nicht zu den Rollen des Servers.");
    // The roles the actor may not move keep their order at the top; only those below may change places.
    std::vector<model::Role> fixed;
    for (const auto& role : roles) {
        if (!ranksAbove(actor, role)) fixed.push_back(role);
    }
    std::stable_sort(fixed.begin(), fixed.end(),
                     [](const model::Role& a, const model::Role& b) { return a.position > b.position; });
    // The fixed roles must open the list in their present order. With A fixed and B and C movable,
    // [A, C, B] passes and [C, A, B] is refused at index 0.
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        if (wantedIds[i] != fixed[i].id)
            throw Refusal(RefusalKind::Forbidden,
                          "Du kannst nur Rollen unterhalb deiner höchsten Rolle verschieben.");
    }
    std::vector<std::pair<std::string, int>> places;
    // Numbering restarts without gaps: three ids get 3, 2 and 1.
    int position = static_cast<int>(wantedIds.size());
    for (const auto& id : wantedIds) places.emplace_back(id, position--);
    return places;
}

}  // namespace kestrun::domain
