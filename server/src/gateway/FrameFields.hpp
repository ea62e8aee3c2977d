#pragma once

#include <boost/json/object.hpp>
#include <optional>
#include <string>

#include "model/Messages.hpp"

// Readers for the fields of a client frame. A frame whose fields are missing or of the wrong kind is
// dropped without effect, so the readers say "absent" or "malformed" rather than refusing.
namespace kestrun::gateway {

std::optional<std::string> textField(const boost::json::object& frame, const char* key);

// An optional id: null or absent is nullopt; a field of another kind makes the frame malformed (false).
bool optionalTextField(const boost::json::object& frame, const char* key, std::optional<std::string>& out);

// True only for a present `true`.
bool flagField(const boost::json::object& frame, const char* key);

// The attachment of a frame: the upload answer plus "isSpoiler". False when present but malformed.
bool attachmentField(const boost::json::object& frame, std::optional<model::Attachment>& out);

}  // namespace kestrun::gateway
