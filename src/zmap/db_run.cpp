#include "zmap/db_commands.h"

#include "files/map_file.h"
#include "zmap/compare_commands.h"
#include "zmap/db_connection.h"
#include "zmap/db_push.h"

#include <memory>
#include <stdexcept>

int run_db(std::ostream& out, const ParsedArgs& args) {
    const std::string& action = args.positional[0];
    if (action != "push" && action != "diff") {
        throw std::invalid_argument("unknown db command '" + action + "': choose push or diff");
    }
    if (action == "diff" && args.has_flag("--dry-run")) {
        throw std::invalid_argument("option '--dry-run' belongs to 'zmap db push'");
    }
    auto map = std::make_unique<MapDocument>();
    load_map_file(*map, args.positional[1]);
    const DbOptions options = db_options(args);
    std::string password;
    if (options.ask_password) {
        password = ask_password_on_terminal();
    }
    DbConnection db(options, options.ask_password ? &password : nullptr);
    const bool dry = action == "diff" || args.has_flag("--dry-run");
    const TablePlan plan = push_map(db, *map, dry ? PushMode::dry_run : PushMode::write, out);
    flush_output(out);
    return dry && !plan.changes.empty() ? 1 : 0;
}
