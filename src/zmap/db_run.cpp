#include "zmap/db_commands.h"

#include "files/map_file.h"
#include "zmap/compare_commands.h"
#include "zmap/db_connection.h"
#include "zmap/db_push.h"

#include <memory>
#include <stdexcept>

namespace {

// A connection as the command line gives it, asking for the password at the terminal each
// time when -p was given.
std::unique_ptr<DbConnection> connect(const DbOptions& options) {
    std::string password;
    if (options.ask_password) {
        password = ask_password_on_terminal();
    }
    return std::make_unique<DbConnection>(options, options.ask_password ? &password : nullptr);
}

} // namespace

int run_db(std::ostream& out, std::ostream& err, const ParsedArgs& args) {
    const std::string& action = args.positional[0];
    if (action != "push" && action != "diff") {
        throw std::invalid_argument("unknown db command '" + action + "': choose push or diff");
    }
    if (action == "diff") {
        for (const char* option : {"--dry-run", "--allow-removals", "--allow-cascade"}) {
            if (args.has_flag(option)) {
                throw std::invalid_argument("option '" + std::string(option) +
                                            "' belongs to 'zmap db push'");
            }
        }
    }
    const std::unique_ptr<MapDocument> map = load_map_for_command(args.positional[1]);
    const DbOptions options = db_options(args);
    const std::unique_ptr<DbConnection> db = connect(options);
    PushRequest request;
    const bool dry = action == "diff" || args.has_flag("--dry-run");
    request.mode = dry ? PushMode::dry_run : PushMode::write;
    request.allow_removals = args.has_flag("--allow-removals");
    request.allow_cascade = args.has_flag("--allow-cascade");
    request.reconnect = [&options] { return connect(options); };
    const TablePlan plan = push_map(*db, *map, request, out, err);
    flush_output(out);
    return dry && !plan.changes.empty() ? 1 : 0;
}
