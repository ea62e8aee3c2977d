/*
 * Registers the routes for the shop's catalogue, for claiming an item and for reading inventories,
 * all through `SignedInRoutes`. The handlers only translate between calls and `ShopService`, which
 * they hold by reference and which must outlive them.
 */
#include "api/Authentication.hpp"
#include "api/Json.hpp"
#include "api/Routes.hpp"
#include "domain/ShopService.hpp"
#include "wire/RecordJson.hpp"
#include "wire/ShopJson.hpp"

namespace kestrun::api {

void addShopRoutes(Router& router, domain::AuthService& auth, domain::ShopService& shop) {
    SignedInRoutes routes(router, auth);
    routes.get("/shop/items", "The shop's catalogue", [&](const SignedInCall& call) {
        return jsonResponse(200, wire::listToJson(shop.items(call.user.id), wire::shopItemToJson));
    });
    routes.post("/shop/items/:key/claim", "Claim a free item", BodyKind::None, [&](const SignedInCall& call) {
        // Claims for the caller only, since no user id is read from the request. If this throws,
        // the success answer is never reached.
        shop.claim(call.user.id, call.param("key"));
        return successResponse();
    });
    routes.get("/users/me/inventory", "The own items", [&](const SignedInCall& call) {
        return jsonResponse(200, wire::listToJson(shop.inventory(call.user.id), wire::inventoryItemToJson));
    });
    // Uses the same service call as the own inventory, only with the id from the path; the
    // caller's id is not passed on.
    routes.get("/users/:userId/inventory", "A user's items", [&](const SignedInCall& call) {
        return jsonResponse(
            200, wire::listToJson(shop.inventory(call.param("userId")), wire::inventoryItemToJson));
    });
}

}  // namespace kestrun::api
