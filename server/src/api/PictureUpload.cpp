/*
 * Takes one picture from a multipart form into a temporary file and hands it to the upload store
 * once its size and type have passed. The type is read from the file's own bytes, not from what
 * the sender claims. The checks run in a fixed order (empty, too large, wrong type), and the first
 * that fails picks the German text. The overload that takes only a size builds a rule with an
 * empty type list and passes it on.
 */
#include "api/PictureUpload.hpp"

#include <algorithm>

#include "api/UploadBody.hpp"
#include "domain/Refusal.hpp"
#include "media/MediaTypes.hpp"
#include "media/UploadStore.hpp"

namespace kestrun::api {

using domain::Refusal;
using domain::RefusalKind;

std::string keepPicture(const http::Request& request, const media::UploadStore& uploads, const char* field,
                        const PictureRule& rule) {
    media::TempFile content = uploads.temporaryFile();
    // The store's own limit bounds what is received; the rule's limit is checked afterwards, so a
    // file between the two gets the rule's own text.
    FilePart part = receiveFile(request, content, field, uploads.maxFileBytes());
    if (part.size == 0) throw Refusal(RefusalKind::BadRequest, "Die Datei ist leer.");
    if (part.size > rule.max_bytes) throw Refusal(RefusalKind::BadRequest, rule.too_large);
    auto type = media::sniffedType(part.head);
    // A file whose bytes show no known type fails here, which is why `*type` can be read further
    // down.
    bool allowed = type && (rule.types.empty()
                                ? type->rfind("image/", 0) == 0
                                : std::find(rule.types.begin(), rule.types.end(), *type) != rule.types.end());
    if (!allowed) throw Refusal(RefusalKind::BadRequest, rule.wrong_type);
    return uploads.keep(content, part.sha256, *type);
}

std::string keepPicture(const http::Request& request, const media::UploadStore& uploads, const char* field,
                        std::uint64_t maxBytes) {
    return keepPicture(request, uploads, field,
                       {maxBytes,
                        {},
                        "Das Bild ist zu groß: höchstens 8 MB sind möglich.",
                        "Bitte wähle ein Bild (PNG, JPEG, GIF oder WebP)."});
}

}  // namespace kestrun::api
