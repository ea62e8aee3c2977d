#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>

#include "config/Config.hpp"

namespace kestrun::admin {

struct BackupFigures {
    std::uint64_t rows = 0;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;  // of the whole backup file
};

// Writes a backup of the configured database and of the uploads its rows name to `target`, while the server
// goes on running: every table is read in one snapshot, and only files that snapshot refers to go in, so a
// file stored later is not half in. `replace` allows overwriting an existing file. Tells `progress` what it
// did; throws a BackupError when it cannot.
BackupFigures exportBackup(const config::Config& config, const std::filesystem::path& target, bool replace,
                           std::ostream& progress);

}  // namespace kestrun::admin
