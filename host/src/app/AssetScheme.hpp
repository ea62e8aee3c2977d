#pragma once

#include <webkit2/webkit2.h>

#include "core/AssetTable.hpp"

namespace kestrun::host {

/// Serves the embedded client at app://localhost/…, decompressed, with each file's content type.
void registerAssetScheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace kestrun::host
