#pragma once

#include <optional>
#include <string>
#include <string_view>

// What a stored file is: the type its bytes show, the extension of its stored name and the type it is
// served with. Only types in one fixed table ever reach a stored name; everything else is "bin".
namespace kestrun::media {

// How many leading bytes `sniffedType` looks at.
constexpr std::size_t kSniffBytes = 512;

// The type the leading bytes of a file show, when they show one of the known formats.
std::optional<std::string> sniffedType(std::string_view head);

// True for "type/subtype" made of token characters, without parameters.
bool wellFormedType(std::string_view type);

// The record's type of an upload: what the bytes show; else the client's type (lower-cased) when it is well
// formed and not an image, video or audio type, which only the bytes can prove; else
// "application/octet-stream".
std::string uploadType(std::string_view head, std::string_view claimedType);

// The extension of a stored file of this type: from the table, "bin" for everything else.
std::string extensionFor(std::string_view type);

// The Content-Type a stored file with this extension is served with ("bin": "application/octet-stream");
// nullopt for any other extension.
std::optional<std::string> servedTypeOf(std::string_view extension);

// Images, videos and audio are shown in the page; everything else is offered as a download.
bool servedInline(std::string_view servedType);

}  // namespace kestrun::media
