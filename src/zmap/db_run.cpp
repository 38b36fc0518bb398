#include "zmap/db_run.h"

#include "db/db_push.h"
#include "zmap/db_commands.h"
#include "zmap/map_input.h"
#include "zmap/output.h"

#include <charconv>
#include <memory>
#include <stdexcept>

namespace {

unsigned port_number(const std::string& text) {
    unsigned port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port == 0 || port > 65535) {
        throw std::invalid_argument("invalid port '" + text + "': give a number from 1 to 65535");
    }
    return port;
}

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

DbOptions db_options(const ParsedArgs& args) {
    DbOptions options;
    options.defaults_file = args.value("--defaults-file");
    options.host = args.value("--host");
    if (const auto port = args.value("--port")) {
        options.port = port_number(*port);
    }
    options.socket = args.value("--socket");
    options.user = args.value("--user");
    options.database = args.value("--database");
    options.ask_password = args.has_flag("-p") || args.has_flag("--password");
    // "--ssl" asks for TLS whatever the files say; the connector calls it ssl-enforce.
    if (args.has_flag("--ssl")) {
        options.tls.emplace_back("ssl-enforce", "1");
    }
    for (const char* name : kDbTlsValues) {
        if (const auto value = args.value(std::string("--") + name)) {
            options.tls.emplace_back(name, *value);
        }
    }
    if (args.has_flag("--ssl-verify-server-cert")) {
        options.tls.emplace_back("ssl-verify-server-cert", "1");
    }
    return options;
}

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
    TablePlan plan;
    try {
        plan = push_map(*db, *map, request, out, err);
    } catch (const std::exception& e) {
        // Every failure is meant to name itself; should one not, the line still says
        // something rather than "zmap: " alone.
        if (*e.what() == '\0') {
            throw std::runtime_error("zmap db " + action + " failed, and nothing said why");
        }
        throw;
    }
    flush_output(out);
    return dry && !plan.changes.empty() ? 1 : 0;
}
