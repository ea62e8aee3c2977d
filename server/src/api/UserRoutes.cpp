/*
 * Registers the routes for the own account, settings and pictures and for other users' profiles.
 * JSON bodies are first turned into a `ProfilePatch` or `SettingsPatch`, which checks the name and
 * kind of each field, and only a complete patch reaches `ProfileService`. One wrong field
 * therefore refuses the whole change. Answers about the caller include the e-mail address, while
 * the profile route omits it.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/PictureUpload.hpp"
#include "api/Routes.hpp"
#include "domain/CosmeticSlots.hpp"
#include "domain/DirectMessagePolicy.hpp"
#include "domain/ProfileRules.hpp"
#include "domain/ProfileService.hpp"
#include "domain/Refusal.hpp"
#include "wire/AnswerJson.hpp"
#include "wire/PeopleJson.hpp"
#include "wire/UserJson.hpp"

namespace kestrun::api {
namespace {

using domain::Refusal;
using domain::RefusalKind;

// Pictures of a user's profile: at most 8 MiB.
constexpr std::uint64_t kMaxProfilePictureBytes = 8 * 1024 * 1024;

// Never returns, so the readers below can use it as a guard and go straight on to the value.
[[noreturn]] void refuseType(const std::string& field, const char* kind) {
    throw Refusal(RefusalKind::BadRequest, "Das Feld \"" + field + "\" muss " + kind + " sein.");
}

std::string textOf(const std::string& field, const boost::json::value& value) {
    if (!value.is_string()) refuseType(field, "ein Text");
    return std::string(value.as_string());
}

// Keeps null apart from empty text: null gives no value, while "" gives an empty string. Numbers,
// booleans, arrays and objects are refused.
std::optional<std::string> textOrNullOf(const std::string& field, const boost::json::value& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) refuseType(field, "ein Text oder null");
    return std::string(value.as_string());
}

// The fields of a profile change, each of its kind; a field the record does not know is refused.
model::ProfilePatch profilePatchOf(const boost::json::object& body) {
    // An empty body passes here and gives an untouched patch, whereas `settingsPatchOf` refuses
    // one.
    model::ProfilePatch patch;
    for (const auto& [key, value] : body) {
        std::string field(key);
        if (field == "username") {
            // Name and status must be text; null is refused for both.
            patch.username = textOf(field, value);
        } else if (field == "status") {
            patch.status = textOf(field, value);
        } else if (field == "bio") {
            // For bio and pronouns null means empty text, so null and "" have the same effect. The
            // fields from "accent_color" on keep the difference.
            patch.bio = textOrNullOf(field, value).value_or("");
        } else if (field == "pronouns") {
            patch.pronouns = textOrNullOf(field, value).value_or("");
        } else if (field == "accent_color") {
            patch.accent_color = textOrNullOf(field, value);
        } else if (field == "custom_status") {
            patch.custom_status = textOrNullOf(field, value);
        } else if (field == "custom_status_emoji") {
            patch.custom_status_emoji = textOrNullOf(field, value);
        } else if (field == "custom_status_expires_in") {
            patch.custom_status_expires_in = textOrNullOf(field, value);
        } else if (field == "activity") {
            patch.activity = textOrNullOf(field, value);
        } else if (field == "activity_type") {
            patch.activity_type = textOrNullOf(field, value);
        } else if (std::find(domain::kActiveItemSlots.begin(), domain::kActiveItemSlots.end(), field) !=
                   domain::kActiveItemSlots.end()) {
            // Slots are collected as pairs of slot name and value, in the order the body lists
            // them, so one request can change several. A null value travels as an empty optional.
            // A slot added to `kActiveItemSlots` is accepted here without a new branch.
            patch.active_items.emplace_back(field, textOrNullOf(field, value));
        } else {
            // Refusing instead of skipping makes a misspelt field visible to the client, which
            // would otherwise get a success answer for a change that never happened.
            throw Refusal(RefusalKind::BadRequest,
                          "Das Feld \"" + field + "\" lässt sich hier nicht ändern.");
        }
    }
    return patch;
}

// Takes any number of settings from one on. Fields the body does not mention are not touched in
// the patch.
model::SettingsPatch settingsPatchOf(const boost::json::object& body) {
    if (body.empty()) throw Refusal(RefusalKind::BadRequest, "Bitte gib eine Einstellung an.");
    model::SettingsPatch patch;
    // Only real JSON booleans count: the text "true" and the number 1 are both refused.
    auto flagOf = [](const std::string& field, const boost::json::value& value) {
        if (!value.is_bool()) refuseType(field, "true oder false");
        return value.as_bool();
    };
    for (const auto& [key, value] : body) {
        std::string field(key);
        if (field == "dm_privacy") {
            // Two checks in a row: `textOf` refuses anything that is not text, then a word without
            // a matching setting leaves the field empty and is refused with the list of allowed
            // words.
            patch.dm_privacy = domain::dmPrivacyFromText(textOf(field, value));
            if (!patch.dm_privacy)
                throw Refusal(RefusalKind::BadRequest,
                              "Für Direktnachrichten gibt es nur everyone, friends oder none.");
        } else if (field == "show_online_status") {
            patch.show_online_status = flagOf(field, value);
        } else if (field == "read_receipts") {
            patch.read_receipts = flagOf(field, value);
        } else if (field == "notify_dm") {
            patch.notify_dm = flagOf(field, value);
        } else if (field == "notify_mention") {
            patch.notify_mention = flagOf(field, value);
        } else if (field == "notify_sound") {
            patch.notify_sound = flagOf(field, value);
        } else {
            throw Refusal(RefusalKind::BadRequest, "Unbekannte Einstellung: \"" + field + "\".");
        }
    }
    return patch;
}

}  // namespace

void addUserRoutes(Router& router, domain::AuthService& auth, domain::ProfileService& profiles,
                   const media::UploadStore& uploads, domain::UsageLimits& usage) {
    SignedInRoutes routes(router, auth);
    // Answers from the user record the call already carries, so this handler needs no service and
    // captures nothing.
    routes.get("/users/me", "The own user record", [](const SignedInCall& call) {
        return jsonResponse(200, wire::userToJson(call.user, wire::EmailField::Include));
    });
    routes.patch(
        "/users/me", "Change fields of the own profile", BodyKind::Json, [&](const SignedInCall& call) {
            // The patch is an argument and thus complete before `update` runs. The answer uses the
            // returned record, because `call.user` is what was loaded before the change.
            model::User updated = profiles.update(call.user, profilePatchOf(parseObject(call.request)));
            return jsonResponse(200, wire::userToJson(updated, wire::EmailField::Include));
        });
    routes.post("/users/me/change-email", "Start changing the own e-mail address", BodyKind::Json,
                [&auth](const SignedInCall& call) {
                    // Kept in a variable because two fields are read from it. Both must be present
                    // before `auth` is asked; the new address, the password and the client's
                    // address then go there together.
                    auto body = parseObject(call.request);
                    auto newEmail = requireString(body, "newEmail");
                    auto password = requireString(body, "password");
                    return jsonResponse(
                        200, wire::noticeToJson(auth.requestEmailChange(call.user, newEmail, password,
                                                                        call.request.remote_address)));
                });
    routes.get("/users/me/settings", "The own settings", [&](const SignedInCall& call) {
        return jsonResponse(200, wire::settingsToJson(profiles.settings(call.user.id)));
    });
    routes.patch(
        "/users/me/settings", "Change one own setting", BodyKind::Json, [&](const SignedInCall& call) {
            auto settings = profiles.changeSettings(call.user, settingsPatchOf(parseObject(call.request)));
            return jsonResponse(200, wire::settingsToJson(settings));
        });
    routes.get("/users/:userId/profile", "A user's profile", [&](const SignedInCall& call) {
        // The caller's id goes first and the id from the path second; swapping them would ask for
        // the wrong person's profile.
        return jsonResponse(200, wire::userToJson(profiles.profile(call.user.id, call.param("userId")),
                                                  wire::EmailField::Omit));
    });
    // Registers two routes that differ only in the picture they set. The name appears in both path
    // and answer: for the avatar it is "/upload/avatar" and `{"avatar": path}`.
    for (const auto picture :
         {domain::ProfileService::Picture::Avatar, domain::ProfileService::Picture::Banner}) {
        const bool avatar = picture == domain::ProfileService::Picture::Avatar;
        const char* name = avatar ? "avatar" : "banner";
        routes.add(
            {"POST", std::string("/upload/") + name,
             avatar ? "Upload the own avatar" : "Upload the own profile banner", BodyKind::Multipart},
            [&, picture, name](const SignedInCall& call) {
                // The picture is stored before the profile refers to it. If storing fails by
                // throwing, the profile keeps its old picture.
                std::string path = keepPicture(call.request, uploads, "file", kMaxProfilePictureBytes);
                profiles.setPicture(call.user, picture, path);
                return jsonResponse(200, boost::json::object{{name, path}});
            },
            uploadHeadCheck(auth, usage));
    }
}

}  // namespace kestrun::api
