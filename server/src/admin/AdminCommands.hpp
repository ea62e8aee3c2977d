#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "config/Config.hpp"

namespace kestrun::admin {

// What an operator does from the shell, on the configured database (also while the server runs):
//   create-user <name> <e-mail>          the password is the first line of standard input
//   reset-password <e-mail>              prints a link that sets a new password (valid for an hour)
//   make-owner <server id> <e-mail>      hands the server to that account (a running server picks the
//                                        change up with its next restart or change of that server's members)
//   export <file> [--force]              writes a backup of the database and the uploads, consistent while
//   the
//                                        server runs
//   import <file>                        restores a backup into a database without accounts
// Prints what it did to `out`, progress and refusals to `err`; answers the process's exit code.
int runAdminCommand(const config::Config& config, const config::AdminRequest& request, std::istream& in,
                    std::ostream& out, std::ostream& err);

// The usage text of the commands.
std::string adminUsage();

}  // namespace kestrun::admin
