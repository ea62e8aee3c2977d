/*
 * Adds the route that searches a server's messages. The handler gathers the query's parameters
 * into one question, passes it to the search with the user's id and the server's id, and answers
 * with a page of hits, the totals and the cursor for the next page. A client gets the following
 * page by sending that cursor back as `cursor`.
 */
#include <charconv>

#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/QueryValue.hpp"
#include "api/Routes.hpp"
#include "domain/MessageSearch.hpp"
#include "domain/Refusal.hpp"
#include "wire/RecordJson.hpp"

namespace kestrun::api {
namespace {

// A missing or empty limit gives none, leaving the choice to the search. No range is checked here,
// so "-5" is passed on as -5.
std::optional<int> limitOf(const std::string& query) {
    auto text = queryValue(query, "limit");
    if (!text || text->empty()) return std::nullopt;
    int limit = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), limit);
    // Both tests are needed: "10x" parses as 10 without an error but stops before the end, while a
    // number too large for an int sets the error.
    if (error != std::errc() || end != text->data() + text->size()) {
        throw domain::Refusal(domain::RefusalKind::BadRequest,
                              "Die Anzahl der Ergebnisse muss eine Zahl sein.");
    }
    return limit;
}

}  // namespace

void addSearchRoutes(Router& router, domain::AuthService& auth, domain::MessageSearch& search) {
    SignedInRoutes(router, auth)
        .get("/servers/:serverId/search", "Search a server's messages", [&search](const SignedInCall& call) {
            const std::string& query = call.request.query;
            // A missing `q` becomes an empty text; the other filters stay unset, so the search can
            // tell a missing one from an empty one.
            domain::SearchQuestion question{queryValue(query, "q").value_or(""),
                                            queryValue(query, "channelId"),
                                            queryValue(query, "from"),
                                            queryValue(query, "has"),
                                            limitOf(query),
                                            queryValue(query, "cursor")};
            auto answer = search.search(call.user.id, call.param("serverId"), question);
            // The key is sent on every page, as null when there is no further one.
            boost::json::value next = nullptr;
            if (answer.next_cursor) next = *answer.next_cursor;
            return jsonResponse(200, {{"results", wire::listToJson(answer.hits, wire::searchHitToJson)},
                                      {"total", answer.total},
                                      {"total_exact", answer.total_exact},
                                      {"next_cursor", std::move(next)}});
        });
}

}  // namespace kestrun::api
