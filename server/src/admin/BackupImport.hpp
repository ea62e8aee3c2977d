#pragma once

#include <filesystem>
#include <iosfwd>

#include "admin/BackupExport.hpp"
#include "config/Config.hpp"

namespace kestrun::admin {

// Restores a backup into the configured database, which must hold no account yet, and its uploads into the
// upload folder. The database is migrated to the backup's version first, the rows go in within one
// transaction, then the newer migrations of this program run over them. Nothing of a refused or damaged
// backup stays. Tells `progress` what it did; throws a BackupError when it cannot.
BackupFigures importBackup(const config::Config& config, const std::filesystem::path& source,
                           std::ostream& progress);

}  // namespace kestrun::admin
