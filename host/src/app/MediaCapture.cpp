/*
 * Switches on the web view's capture settings and answers its permission requests: user media and
 * device list are granted at once, without asking the user.
 */
#include "app/MediaCapture.hpp"

namespace kestrun::host {

namespace {

gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) ||
        WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        webkit_permission_request_allow(request);
        // TRUE marks the request as answered and ends the signal, so WebKit's default handler,
        // which denies, does not run.
        return TRUE;
    }
    return FALSE;  // everything else keeps the web view's default answer
}

}  // namespace

void enableMediaCapture(WebKitWebView* view) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_webrtc(settings, TRUE);
    webkit_settings_set_enable_mediasource(settings, TRUE);
    g_signal_connect(view, "permission-request", G_CALLBACK(onPermissionRequest), nullptr);
}

}  // namespace kestrun::host
