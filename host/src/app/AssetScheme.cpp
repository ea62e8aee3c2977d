/*
 * Lets WebKit load the client's files from an asset table under the app scheme.
 * registerAssetScheme gives WebKit the table's address, and serve casts it back for each request,
 * so the table must outlive the web context.
 */
#include "app/AssetScheme.hpp"

#include <string>

namespace kestrun::host {

namespace {

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto& assets = *static_cast<const AssetTable*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto asset = assets.serve(path != nullptr ? path : "/");
    if (!asset) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Nicht gefunden: %s", path ? path : "");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The body moves to the heap because WebKit may read the stream after this function returns.
    // The GBytes owns it from here, and its free function deletes the string with the last
    // reference.
    auto* body = new std::string(std::move(asset->body));
    const auto size = static_cast<gint64>(body->size());
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_content_type(response, asset->contentType.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

}  // namespace

void registerAssetScheme(WebKitWebContext* context, const AssetTable& assets) {
    webkit_web_context_register_uri_scheme(context, "app", serve, const_cast<AssetTable*>(&assets), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Pages of a secure scheme get a secure context, which web APIs such as getUserMedia require.
    webkit_security_manager_register_uri_scheme_as_secure(security, "app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
}

}  // namespace kestrun::host
