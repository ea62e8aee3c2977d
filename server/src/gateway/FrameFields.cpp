/*
 * Reads typed values out of a parsed client frame without throwing on missing or mismatched
 * fields. The readers look a key up by pointer and test its kind before converting, and
 * attachmentField builds on textField and flagField for its inner object.
 */
#include "gateway/FrameFields.hpp"

namespace kestrun::gateway {

std::optional<std::string> textField(const boost::json::object& frame, const char* key) {
    const boost::json::value* value = frame.if_contains(key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return std::string(value->as_string());
}

// `out` is written only when a string is found, so after a null or absent field it keeps what the
// caller put there.
bool optionalTextField(const boost::json::object& frame, const char* key, std::optional<std::string>& out) {
    const boost::json::value* value = frame.if_contains(key);
    if (value == nullptr || value->is_null()) return true;
    if (!value->is_string()) return false;
    out = std::string(value->as_string());
    return true;
}

bool flagField(const boost::json::object& frame, const char* key) {
    const boost::json::value* value = frame.if_contains(key);
    return value != nullptr && value->is_bool() && value->as_bool();
}

bool attachmentField(const boost::json::object& frame, std::optional<model::Attachment>& out) {
    const boost::json::value* value = frame.if_contains("attachment");
    if (value == nullptr || value->is_null()) return true;
    if (!value->is_object()) return false;
    const auto& object = value->as_object();
    auto url = textField(object, "url"), filename = textField(object, "filename");
    auto mimetype = textField(object, "mimetype");
    const boost::json::value* size = object.if_contains("size");
    if (!url || !filename || !mimetype || size == nullptr || !size->is_number()) return false;
    boost::system::error_code error;
    // The error-code overload reports a size that has no exact 64-bit integer value, such as 1.5,
    // instead of throwing; 5.0 still converts to 5.
    auto bytes = size->to_number<std::int64_t>(error);
    if (error) return false;
    out = model::Attachment{*url, *filename, *mimetype, bytes, flagField(object, "isSpoiler")};
    return true;
}

}  // namespace kestrun::gateway
