#include "api/PictureUpload.hpp"

#include "api/UploadBody.hpp"
#include "domain/Refusal.hpp"
#include "media/MediaTypes.hpp"
#include "media/UploadStore.hpp"

namespace kestrun::api {

using domain::Refusal;
using domain::RefusalKind;

std::string keepPicture(const http::Request& request, const media::UploadStore& uploads, const char* field,
                        std::uint64_t maxBytes) {
    media::TempFile content = uploads.temporaryFile();
    FilePart part = receiveFile(request, content, field);
    if (part.size == 0) throw Refusal(RefusalKind::BadRequest, "Die Datei ist leer.");
    if (part.size > maxBytes)
        throw Refusal(RefusalKind::BadRequest, "Das Bild ist zu groß: höchstens 8 MB sind möglich.");
    auto type = media::sniffedType(part.head);
    if (!type || type->rfind("image/", 0) != 0)
        throw Refusal(RefusalKind::BadRequest, "Bitte wähle ein Bild (PNG, JPEG, GIF oder WebP).");
    return uploads.keep(content, part.sha256, *type);
}

}  // namespace kestrun::api
