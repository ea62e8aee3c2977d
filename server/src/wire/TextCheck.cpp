#include "wire/TextCheck.hpp"

#include "domain/Validation.hpp"

namespace kestrun::wire {

void checkTexts(const boost::json::value& document) {
    switch (document.kind()) {
        case boost::json::kind::string:
            domain::checkText(document.get_string());
            break;
        case boost::json::kind::array:
            for (const auto& item : document.get_array()) checkTexts(item);
            break;
        case boost::json::kind::object:
            for (const auto& [key, value] : document.get_object()) {
                domain::checkText(key);
                // A password is never stored or shown as text, and one chosen before this rule must still
                // sign in.
                if (key == "password" && value.is_string()) continue;
                checkTexts(value);
            }
            break;
        default:
            break;
    }
}

}  // namespace kestrun::wire
