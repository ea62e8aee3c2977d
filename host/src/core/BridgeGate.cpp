/*
 * Keeps a table of the page's live script contexts and answers from it whether a call may reach
 * the host. The verdict is reached once, when a context is reported, and later questions only look
 * it up. A context that was never reported, or has been destroyed or cleared, is refused.
 */
#include "core/BridgeGate.hpp"

#include <boost/json.hpp>

namespace kestrun::host {

namespace json = boost::json;

BridgeGate::BridgeGate(std::string appOrigin, std::string topFrameId)
    : appOrigin_(std::move(appOrigin)), topFrameId_(std::move(topFrameId)) {}

void BridgeGate::contextCreated(const json::object& context) {
    const json::value* id = context.if_contains("id");
    if (id == nullptr || !id->is_int64()) return;
    auto text = [](const json::object& object, const char* key) {
        const json::value* value = object.if_contains(key);
        return value != nullptr && value->is_string() ? std::string(value->get_string()) : std::string();
    };
    bool own = false;
    if (const json::value* aux = context.if_contains("auxData"); aux != nullptr && aux->is_object()) {
        const json::object& data = aux->get_object();
        const json::value* isDefault = data.if_contains("isDefault");
        own = isDefault != nullptr && isDefault->is_bool() && isDefault->get_bool() &&
              text(data, "frameId") == topFrameId_ && text(context, "origin") == appOrigin_;
    }
    // Other contexts are recorded too, as false. Assigning rather than inserting lets a reused id
    // take the verdict of its newest context.
    contexts_[id->get_int64()] = own;
}

void BridgeGate::contextDestroyed(long long id) { contexts_.erase(id); }

void BridgeGate::contextsCleared() { contexts_.clear(); }

bool BridgeGate::admits(long long contextId) const {
    auto found = contexts_.find(contextId);
    return found != contexts_.end() && found->second;
}

long long BridgeGate::appContext() const {
    // The map is ordered by id, so the lowest admitted id is returned.
    for (const auto& [id, own] : contexts_) {
        if (own) return id;
    }
    return 0;
}

}  // namespace kestrun::host
