#pragma once

#include <cstddef>
#include <filesystem>

namespace kestrun::ops {

// The data folder holds e-mail addresses, password hashes, direct messages and the log of who did what:
// only the account the server runs as may read it.

// Makes every file and folder this process creates readable by its owner only (umask 077), before the
// first one is made: the database with its -wal and -shm files, uploads, the spool and the outbox.
void keepNewFilesPrivate();

// Takes the group's and everyone else's rights away from `folder` and everything below it: folders
// become 0700, files keep only their owner's bits (0644 becomes 0600). Symbolic links are neither
// followed nor changed. Returns how many files and folders were tightened; an entry that cannot be
// changed is left as it is and not counted.
std::size_t makePrivate(const std::filesystem::path& folder);

// Whether the group or everyone else may read or enter `folder`.
bool readableByOthers(const std::filesystem::path& folder);

}  // namespace kestrun::ops
