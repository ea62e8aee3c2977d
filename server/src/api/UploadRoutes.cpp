/*
 * Takes in message attachments and serves stored uploads. On the way in, `receiveFile` copies the
 * file part of a multipart body into a temporary file, the type is determined, and the store keeps
 * the content under a name that the answer returns as a URL. On the way out, the name is looked up
 * and `storedFileResponse` describes which bytes of the file to send, either the whole file or one
 * range.
 */
#include <fstream>
#include <sstream>

#include "api/Authentication.hpp"
#include "api/ByteRange.hpp"
#include "api/Json.hpp"
#include "api/Multipart.hpp"
#include "api/Routes.hpp"
#include "api/UploadBody.hpp"
#include "domain/Refusal.hpp"
#include "media/DisplayName.hpp"
#include "media/MediaTypes.hpp"
#include "media/UploadStore.hpp"
#include "wire/AnswerJson.hpp"

namespace kestrun::api {

FilePart receiveFile(const http::Request& request, const media::TempFile& content, std::string_view field,
                     std::uint64_t maxBytes) {
    std::string boundary = multipartBoundary(request.header("content-type"));
    // The part is streamed into this file and not collected in memory, so `content` must stay
    // alive until the caller has finished with the copy.
    std::ofstream out(content.path(), std::ios::binary);
    if (!out) throw std::runtime_error("cannot create " + content.path().string());
    FilePart part;
    // A non-empty `body_file` wins over `body`. Both branches use the same `copyFilePart`, so the
    // size limit and the resulting `FilePart` do not depend on how the body arrived.
    if (!request.body_file.empty()) {
        std::ifstream body(request.body_file, std::ios::binary);
        if (!body) throw std::runtime_error("cannot read the spooled body " + request.body_file.string());
        part = copyFilePart(body, boundary, field, out, maxBytes);
    } else {
        std::istringstream body(request.body);
        part = copyFilePart(body, boundary, field, out, maxBytes);
    }
    // Closing flushes what is still buffered, and a full disk may show only then. The stream is
    // therefore tested after the close, or a truncated file could pass as complete.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + content.path().string());
    return part;
}

namespace {

http::Response storedFileResponse(const media::StoredFile& stored, const std::string& rangeHeader) {
    RequestedRange range = requestedRange(rangeHeader, stored.size);
    if (range.kind == RequestedRange::Kind::Unsatisfiable) {
        http::Response refusal = errorResponse(416, "Der angefragte Bereich liegt außerhalb der Datei.");
        refusal.headers.emplace_back("Content-Range", "bytes */" + std::to_string(stored.size));
        return refusal;
    }
    http::Response response;
    response.content_type = stored.served_type;
    // Only path, offset and length are recorded here; the content is not read in this function.
    response.file = http::FileSlice{stored.path, range.offset, range.length};
    if (range.kind == RequestedRange::Kind::Slice) {
        response.status = 206;
        // The last position is inclusive, hence the minus one: offset 200 and length 300 of 1000
        // bytes give "bytes 200-499/1000".
        response.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.offset) + "-" +
                                                           std::to_string(range.offset + range.length - 1) +
                                                           "/" + std::to_string(stored.size));
    }
    response.headers.emplace_back("Accept-Ranges", "bytes");
    // Keeps browsers from guessing another type than the declared one, on which the choice between
    // inline and attachment below rests.
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.headers.emplace_back("Content-Disposition",
                                  media::servedInline(stored.served_type) ? "inline" : "attachment");
    // A stored name is its content's hash: what it names never changes.
    response.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
    return response;
}

}  // namespace

void addUploadRoutes(Router& router, domain::AuthService& auth, const media::UploadStore& uploads,
                     domain::UsageLimits& usage) {
    SignedInRoutes(router, auth)
        .add(
            {"POST", "/upload/attachment", "Upload a message attachment", BodyKind::Multipart},
            [&](const SignedInCall& call) {
                // Has to outlive both `receiveFile`, which fills it, and `keep`, which takes the
                // content from it.
                media::TempFile content = uploads.temporaryFile();
                FilePart part = receiveFile(call.request, content, "file", uploads.maxFileBytes());
                if (part.size == 0)
                    throw domain::Refusal(domain::RefusalKind::BadRequest, "Die Datei ist leer.");
                // The type is worked out from the start of the content together with the type the
                // client declared. This one result goes to the store and into the answer, so the
                // two agree.
                std::string type = media::uploadType(part.head, part.content_type);
                std::string url = uploads.keep(content, part.sha256, type);
                return jsonResponse(201, wire::uploadedFileToJson(url, media::displayFileName(part.filename),
                                                                  type, part.size));
            },
            uploadHeadCheck(auth, usage));
    // Without sign-in: pictures and videos are loaded by elements that cannot send the bearer header.
    router.add({"GET", "/uploads/:name", "An uploaded file", BodyKind::None},
               [&uploads](const http::Request& request, const RouteParams& params) {
                   // An unknown name gives an empty result, which must be tested before it is
                   // dereferenced below.
                   auto stored = uploads.find(params.at("name"));
                   if (!stored) return errorResponse(404, "Datei nicht gefunden.");
                   return storedFileResponse(*stored, request.header("range"));
               });
}

}  // namespace kestrun::api
