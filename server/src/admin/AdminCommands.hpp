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
// Prints what it did to `out` and refusals to `err`; answers the process's exit code.
int runAdminCommand(const config::Config& config, const std::string& command,
                    const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                    std::ostream& err);

// The usage text of the commands.
std::string adminUsage();

}  // namespace kestrun::admin
