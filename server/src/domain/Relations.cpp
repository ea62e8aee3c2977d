/*
 * Carries friendships from request to acceptance or deletion, and keeps blocks and private notes
 * beside them. A friendship is one row with a requester and an addressee: it starts as "pending",
 * becomes "accepted" and is deleted when either side ends it. Methods check first, then write, and
 * publish only after the write, so that nobody hears of a change that was refused. Repositories
 * are made per call on the shared database.
 */
#include "domain/Relations.hpp"

#include "domain/ChangeSink.hpp"
#include "domain/Clock.hpp"
#include "domain/Crypto.hpp"
#include "domain/ProfileRules.hpp"
#include "domain/Refusal.hpp"
#include "domain/UsageLimits.hpp"
#include "domain/Validation.hpp"
#include "store/PeopleRepository.hpp"
#include "store/UserRepository.hpp"

namespace kestrun::domain {
namespace {

const char* const kNoSuchUser = "Diesen Nutzer gibt es nicht.";
const char* const kNoSuchFriendship = "Diese Freundschaftsanfrage gibt es nicht.";
const char* const kAlreadyFriends = "Ihr seid bereits befreundet.";

}  // namespace

Relations::Relations(store::Database& database, ChangeSink& changes, UsageLimits& usage)
    : changes_(changes), usage_(usage), database_(database) {}

void Relations::requireUser(const std::string& userId) {
    store::UserRepository users(database_);
    if (!users.findById(userId)) throw Refusal(RefusalKind::NotFound, kNoSuchUser);
}

std::vector<model::Friendship> Relations::friendships(const std::string& userId) {
    store::PeopleRepository people(database_);
    return people.friendships(userId);
}

void Relations::requestFriendship(const model::User& user, const std::string& username) {
    store::PeopleRepository people(database_);
    // Counted before the name is looked up, so that guessing names costs requests too.
    usage_.take(UsageLimits::Use::FriendRequest, user.id);
    std::string name = trim(username);
    if (name.empty()) throw Refusal(RefusalKind::BadRequest, "Bitte gib einen Benutzernamen ein.");
    auto otherId = people.userIdByNameKey(usernameKey(name));
    if (!otherId) throw Refusal(RefusalKind::NotFound, kNoSuchUser);
    if (*otherId == user.id)
        throw Refusal(RefusalKind::BadRequest, "Du kannst dir nicht selbst eine Anfrage senden.");
    // The two directions of a block are told apart: a user who blocked the other learns how to
    // lift it, while a blocked user only learns that no request is possible.
    if (people.blocks(user.id, *otherId))
        throw Refusal(
            RefusalKind::Forbidden,
            "Du hast diesen Nutzer blockiert. Hebe die Blockierung auf, um ihm eine Anfrage zu senden.");
    if (people.blocks(*otherId, user.id))
        throw Refusal(RefusalKind::Forbidden, "Du kannst diesem Nutzer keine Anfrage senden.");
    // At most one of three things holds for an existing row: already friends, asked by this user,
    // or asked by the other. If A asked B and B now asks A, the requester is A, so the row is
    // accepted and FriendAccepted{A, B} goes out.
    if (auto existing = people.friendshipBetween(user.id, *otherId)) {
        if (existing->status == "accepted") throw Refusal(RefusalKind::Conflict, kAlreadyFriends);
        if (existing->requester_id == user.id)
            throw Refusal(RefusalKind::Conflict, "Du hast diesem Nutzer bereits eine Anfrage gesendet.");
        // The other asked first: asking back is saying yes.
        people.acceptFriendship(existing->id);
        changes_.publish(model::change::FriendAccepted{existing->requester_id, user.id});
        return;
    }
    model::FriendshipRow friendship{newUuid(), user.id, *otherId, "pending"};
    // A row can appear between the lookup above and this insert, for instance when both ask at the
    // same moment. A false result turns that into a conflict, and no request is announced.
    if (!people.insertFriendship(friendship, isoTimestamp()))
        throw Refusal(RefusalKind::Conflict, "Zwischen euch besteht bereits eine Anfrage.");
    changes_.publish(model::change::FriendRequested{user.id, *otherId});
}

void Relations::acceptFriendship(const std::string& userId, const std::string& friendshipId) {
    store::PeopleRepository people(database_);
    auto friendship = people.friendship(friendshipId);
    // Outsiders get the same answer as for an unknown id, so they cannot find out which
    // friendships exist.
    if (!friendship || (friendship->requester_id != userId && friendship->addressee_id != userId))
        throw Refusal(RefusalKind::NotFound, kNoSuchFriendship);
    // Checked before the addressee, so a requester who tries to accept an existing friendship
    // hears that it is accepted already, not that they lack the right.
    if (friendship->status == "accepted") throw Refusal(RefusalKind::Conflict, kAlreadyFriends);
    if (friendship->addressee_id != userId)
        throw Refusal(RefusalKind::Forbidden, "Nur wer die Anfrage erhalten hat, kann sie annehmen.");
    people.acceptFriendship(friendshipId);
    changes_.publish(model::change::FriendAccepted{friendship->requester_id, userId});
}

void Relations::removeFriendship(const std::string& userId, const std::string& friendshipId) {
    store::PeopleRepository people(database_);
    auto friendship = people.friendship(friendshipId);
    if (!friendship || (friendship->requester_id != userId && friendship->addressee_id != userId))
        throw Refusal(RefusalKind::NotFound, kNoSuchFriendship);
    people.deleteFriendship(friendshipId);
    // Withdrawing or declining a pending request publishes nothing; only the end of a real
    // friendship is announced.
    if (friendship->status == "accepted")
        changes_.publish(model::change::FriendshipEnded{friendship->requester_id, friendship->addressee_id});
}

std::vector<model::BlockedUser> Relations::blockedUsers(const std::string& userId) {
    store::PeopleRepository people(database_);
    return people.blocks(userId);
}

void Relations::block(const std::string& userId, const std::string& otherId) {
    store::PeopleRepository people(database_);
    if (otherId == userId) throw Refusal(RefusalKind::BadRequest, "Du kannst dich nicht selbst blockieren.");
    requireUser(otherId);
    // Has to be read before the block, which also ends the friendship; afterwards its status could
    // no longer tell whether an end must be announced.
    auto friendship = people.friendshipBetween(userId, otherId);
    people.block(userId, otherId, isoTimestamp());
    if (friendship && friendship->status == "accepted")
        changes_.publish(model::change::FriendshipEnded{userId, otherId});
    // Published whatever the two were to each other, so blocking a friend yields two events, with
    // the end of the friendship first.
    changes_.publish(model::change::UserBlocked{userId, otherId});
}

void Relations::unblock(const std::string& userId, const std::string& otherId) {
    store::PeopleRepository people(database_);
    // Neither checks that the other user exists nor publishes an event, unlike block(). It does
    // not bring back an earlier friendship.
    people.unblock(userId, otherId);
}

std::string Relations::note(const std::string& writerId, const std::string& subjectId) {
    store::PeopleRepository people(database_);
    requireUser(subjectId);
    return people.note(writerId, subjectId).value_or("");
}

void Relations::setNote(const std::string& writerId, const std::string& subjectId, const std::string& note) {
    store::PeopleRepository people(database_);
    // Measured on the text as sent, surrounding spaces included, and in code points: "ä" counts
    // once although it takes two bytes in UTF-8.
    if (codePointCount(note) > kMaxNoteLength)
        throw Refusal(RefusalKind::BadRequest, "Eine Notiz darf höchstens 256 Zeichen lang sein.");
    requireUser(subjectId);
    // A note of nothing but spaces is stored as empty, which note() returns just like a missing
    // one. Other notes keep their spaces: " hi " stays " hi ".
    people.setNote(writerId, subjectId, trim(note).empty() ? "" : note, isoTimestamp());
}

}  // namespace kestrun::domain
