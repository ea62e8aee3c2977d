/*
 * Runs one operator command from the shell against the configured database. runAdminCommand looks
 * the name up in a fixed table, checks the number of arguments and the force flag, then calls the
 * entry and turns exceptions into a message and an exit code. Account and ownership commands are
 * wrapped by inSetting, which opens and migrates the database before they act. Export and import
 * receive the request and the configuration and hand them to the backup functions. The exit code
 * is 0 when done, 1 when refused or failed, 2 for wrong usage.
 */
#include "admin/AdminCommands.hpp"

#include <functional>
#include <istream>
#include <map>
#include <ostream>

#include "admin/BackupExport.hpp"
#include "admin/BackupImport.hpp"
#include "domain/AuthService.hpp"
#include "domain/Clock.hpp"
#include "domain/LocalSharedLimit.hpp"
#include "domain/MailSender.hpp"
#include "domain/Refusal.hpp"
#include "domain/Validation.hpp"
#include "store/Database.hpp"
#include "store/Migrations.hpp"
#include "store/ServerRepository.hpp"
#include "store/UserRepository.hpp"

namespace kestrun::admin {
namespace {

// The commands hand links to the operator instead of mailing them.
class NoMail : public domain::MailSender {
  public:
    // Whatever AuthService sends during a command is dropped here; resetPassword gets its link as
    // a return value instead.
    void send(const domain::OutgoingMail&) override {}
};

// Where the commands act: the database, migrated as the server would.
struct Setting {
    // The order of the members matters: auth is built from database, mail and limits, so they have
    // to be constructed before it and destroyed after it.
    store::Database database;
    NoMail mail;
    domain::LocalSharedLimit limits;
    domain::AuthService auth;

    explicit Setting(const config::Config& config)
        : database(config.effectiveDatabase(), 1), auth(database, mail, authSettingsOf(config), limits) {
        // Runs after auth has been constructed, so the constructor of AuthService must not depend
        // on the current schema. The schema is brought up to date even when the command then
        // refuses its input, such as create-user without a password.
        store::migrate(database);
    }

    // Static because the member initializer list calls it while the Setting is still being built.
    // Fields it does not set keep the defaults of AuthSettings.
    static domain::AuthSettings authSettingsOf(const config::Config& config) {
        domain::AuthSettings settings;
        settings.public_url = config.effectivePublicUrl();
        settings.session_days = config.session_days;
        // The operator is not a client to pace.
        settings.auth_rate_per_address = 0;
        settings.auth_rate_per_account = 0;
        settings.sign_in.failures_per_account = 0;
        settings.sign_in.failures_per_address = 0;
        settings.sign_in.reset_mails_per_account = 0;
        settings.sign_in.reset_requests_per_address = 0;
        return settings;
    }
};

using Command = std::function<int(const config::AdminRequest&, const config::Config&, std::istream&,
                                  std::ostream&, std::ostream&)>;
using SettingCommand = std::function<int(Setting&, const std::vector<std::string>&, std::istream&,
                                         std::ostream&, std::ostream&)>;

struct CommandEntry {
    // The exact number of arguments. runAdminCommand refuses fewer or more, which is why the
    // commands index their arguments without checking.
    std::size_t arguments;
    std::string usage;
    Command run;
    // Last and with a default, so that entries can leave it out; --force on a command without it
    // gives the usage text.
    bool takesForce = false;
};

// A command that acts on the migrated database through the domain.
Command inSetting(SettingCommand command) {
    return [command](const config::AdminRequest& request, const config::Config& config, std::istream& in,
                     std::ostream& out, std::ostream& err) {
        // Built when the command is called, not when the table is made, so a wrong name or
        // argument count is refused without opening the database.
        Setting setting(config);
        return command(setting, request.arguments, in, out, err);
    };
}

int createUser(Setting& setting, const std::vector<std::string>& arguments, std::istream& in,
               std::ostream& out, std::ostream& err) {
    std::string password;
    std::getline(in, password);
    // getline removes only the line feed, so input ending in CR LF would otherwise leave a
    // carriage return at the end of the password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    // Also covers standard input that ends at once, since getline then leaves the string empty.
    if (password.empty()) {
        err << "create-user: give the password as the first line of standard input\n";
        return 2;
    }
    // No failure branch is needed: a Refusal thrown from here is printed by runAdminCommand, which
    // answers 1.
    model::SignedIn made = setting.auth.registerUser(arguments[0], arguments[1], password, "admin");
    out << "created user " << made.user.username << " (" << made.user.id << ")\n";
    return 0;
}

int resetPassword(Setting& setting, const std::vector<std::string>& arguments, std::istream&,
                  std::ostream& out, std::ostream& err) {
    auto link = setting.auth.passwordResetLink(arguments[0]);
    if (!link) {
        err << "reset-password: no account has the address " << arguments[0] << "\n";
        return 1;
    }
    // The link stands alone on out, with messages going to err, so a script can take the output as
    // it is.
    out << *link << "\n";
    return 0;
}

// Looks up both the server and the account before changing anything, so an unknown id or address
// leaves the ownership as it was.
int makeOwner(Setting& setting, const std::vector<std::string>& arguments, std::istream&, std::ostream& out,
              std::ostream& err) {
    store::ServerRepository servers(setting.database);
    store::UserRepository users(setting.database);
    auto server = servers.server(arguments[0]);
    if (!server) {
        err << "make-owner: no server has the id " << arguments[0] << "\n";
        return 1;
    }
    // The lookup uses the normalized address, while the message below repeats what the operator
    // typed.
    auto account = users.findCredentialsByEmail(domain::normalizeEmail(arguments[1]));
    if (!account) {
        err << "make-owner: no account has the address " << arguments[1] << "\n";
        return 1;
    }
    servers.transferOwnership(server->id, account->user.id, domain::isoTimestamp());
    out << account->user.username << " now owns " << server->name << "\n";
    return 0;
}

int exportCommand(const config::AdminRequest& request, const config::Config& config, std::istream&,
                  std::ostream& out, std::ostream& err) {
    BackupFigures figures = exportBackup(config, request.arguments[0], request.force, err);
    // Reached only once exportBackup has finished the file; a failure leaves by exception and
    // prints no figures.
    out << "wrote " << request.arguments[0] << ": " << figures.rows << " rows, " << figures.files
        << " uploads, " << figures.bytes << " bytes\n";
    return 0;
}

int importCommand(const config::AdminRequest& request, const config::Config& config, std::istream&,
                  std::ostream& out, std::ostream& err) {
    BackupFigures figures = importBackup(config, request.arguments[0], err);
    out << "restored " << request.arguments[0] << ": " << figures.rows << " rows, " << figures.files
        << " uploads\n";
    return 0;
}

const std::map<std::string, CommandEntry>& commands() {
    // Built on the first call and kept for the life of the process. The map sorts by name, so the
    // usage text begins with create-user and ends with reset-password, whatever the order here.
    static const std::map<std::string, CommandEntry> table = {
        {"create-user",
         {2, "create-user <name> <e-mail>   (password: first line of standard input)",
          inSetting(createUser)}},
        {"reset-password",
         {1, "reset-password <e-mail>   (prints a link that sets a new password)", inSetting(resetPassword)}},
        {"make-owner",
         {2, "make-owner <server id> <e-mail>   (hands the server to that account)", inSetting(makeOwner)}},
        {"export",
         {1, "export <file> [--force]   (writes a backup while the server runs; --force replaces the file)",
          exportCommand, true}},
        {"import", {1, "import <file>   (restores a backup into an empty database)", importCommand}},
    };
    return table;
}

}  // namespace

std::string adminUsage() {
    std::string text = "kestrun-server admin <command> [arguments] [settings such as --database]\n";
    for (const auto& [name, entry] : commands()) text += "  " + entry.usage + "\n";
    return text;
}

int runAdminCommand(const config::Config& config, const config::AdminRequest& request, std::istream& in,
                    std::ostream& out, std::ostream& err) {
    auto found = commands().find(request.command);
    // The test for an unknown name has to come first, because the other two read the entry found.
    // For example, make-owner with one argument has 1 against 2 and gets the usage text and exit
    // code 2.
    if (found == commands().end() || request.arguments.size() != found->second.arguments ||
        (request.force && !found->second.takesForce)) {
        err << adminUsage();
        return 2;
    }
    // Opening and migrating the database happen inside run, so their exceptions end here as well.
    try {
        return found->second.run(request, config, in, out, err);
    } catch (const domain::Refusal& refusal) {
        err << request.command << ": " << refusal.what() << "\n";
        return 1;
    } catch (const std::exception& error) {
        // A backup that cannot be written or read, or a database that refuses: the operator reads why.
        err << request.command << ": " << error.what() << "\n";
        return 1;
    }
}

}  // namespace kestrun::admin
