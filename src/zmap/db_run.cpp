/*
 * Runs "zmap db push" and "zmap db diff" from parsed arguments to exit status. run_db checks the
 * action, has push_scope load the maps and check their IDs, gathers the connection settings with
 * db_options, connects, and passes everything to push_maps in one request. Both actions take this
 * same path; diff is a push in dry-run mode. The order matters: a wrong map, range or port ends
 * the command before a password is asked for or a server is contacted.
 */
#include "zmap/db_run.h"

#include "db/db_push.h"
#include "world/world_check.h"
#include "zmap/db_commands.h"
#include "zmap/exit_status.h"
#include "zmap/map_input.h"
#include "zmap/output.h"
#include "zmap/world_commands.h"

#include <charconv>
#include <memory>
#include <stdexcept>

namespace {

unsigned port_number(const std::string& text) {
    unsigned port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars stops at the first character that is no digit, so "3306x" yields 3306 without an
    // error, and only the comparison of `end` refuses it. An empty text or a number too large for
    // unsigned sets `error`; 65536 parses well and falls to the range test.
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
    // The pointer leads to a local string that is gone when this function returns, so the
    // connection may use it only while it is being constructed. Null means that no password was
    // asked for, which is not the same as an empty one typed in.
    return std::make_unique<DbConnection>(options, options.ask_password ? &password : nullptr);
}

// The maps a push covers, their ranges, and how the plan names them: MAP with --ids, the
// regions of --world (or those of --region), or MAP alone over the whole table.
struct PushScope {
    // Owns the documents that `pushed` points into. Each sits in its own allocation, so the
    // pointers stay valid when this vector grows or the scope is moved, but the scope has to
    // outlive the push.
    std::vector<std::unique_ptr<MapDocument>> maps;
    std::vector<PushedMap> pushed;
    std::vector<IdSpan> spans;
    std::string spans_name;
};

// Refuses a location of `map` outside `range` before anything connects.
void refuse_ids_outside(const MapDocument& map, const IdRange& range, const std::string& label) {
    const std::vector<Finding> outside = ids_outside_range(map, range);
    if (!outside.empty()) {
        // Names the first finding and counts the rest: three locations outside give the first
        // one's line and "(and 2 more)".
        throw std::runtime_error(
            label + finding_line(outside.front()) +
            (outside.size() > 1 ? " (and " + std::to_string(outside.size() - 1) + " more)" : "") +
            "; nothing was written");
    }
}

PushScope push_scope(std::ostream& err, const ParsedArgs& args) {
    PushScope scope;
    const auto world_path = args.value("--world");
    const std::vector<std::string> names = args.all_values("--region");
    if (!world_path) {
        if (!names.empty()) {
            throw std::invalid_argument("option '--region' needs '--world'");
        }
        // Position 0 holds the action, push or diff, so MAP is at 1.
        scope.maps.push_back(load_map_argument(err, args, 1));
        scope.pushed.push_back({scope.maps.back().get(), ""});
        if (const auto ids = args.value("--ids")) {
            const std::optional<IdRange> range = parse_id_range(*ids);
            if (!range) {
                throw std::invalid_argument("invalid --ids '" + *ids +
                                            "': give FIRST-LAST with 1 <= FIRST <= LAST <= "
                                            "2147483647");
            }
            refuse_ids_outside(*scope.maps.back(), *range, "");
            scope.spans.push_back({range->first, range->last});
            scope.spans_name = "IDs " + id_range_text(*range);
        }
        return scope;
    }
    if (args.value("--ids")) {
        throw std::invalid_argument("options '--ids' and '--world' cannot be used together: the "
                                    "world file gives each region its range");
    }
    const World world = read_world_file(*world_path);
    // The whole world is checked before --region narrows it, so an overlap between two regions
    // that were not chosen stops the push as well.
    if (const std::vector<WorldFinding> overlaps = overlapping_ranges(world); !overlaps.empty()) {
        throw std::runtime_error(*world_path + ": " + world_finding_line(overlaps.front()) +
                                 ", so a row's region is not known; nothing was written");
    }
    const std::vector<WorldRegion> chosen = chosen_regions(world, names);
    std::string listed;
    for (const WorldRegion& region : chosen) {
        // Only the loading is wrapped, because refuse_ids_outside puts the region's name in its
        // own message and would otherwise name it twice.
        try {
            scope.maps.push_back(load_world_map(err, args, region.map_path));
        } catch (const std::exception& e) {
            throw std::runtime_error("region " + region.name + ": " + e.what());
        }
        refuse_ids_outside(*scope.maps.back(), region.ids, "region " + region.name + ": ");
        scope.pushed.push_back({scope.maps.back().get(), region.name});
        scope.spans.push_back({region.ids.first, region.ids.last});
        listed += (listed.empty() ? "" : ", ") + region.name;
    }
    scope.spans_name = names.empty() ? "the world's ranges" : "the ranges of " + listed;
    return scope;
}

} // namespace

DbOptions db_options(const ParsedArgs& args) {
    DbOptions options;
    // An option that was not given stays unset here rather than getting a default, which leaves
    // the option files to decide it.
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
    // Read without a check, so the arguments must already be known to hold at least one positional
    // word.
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
    // Every map read and every range checked before anything connects.
    const PushScope scope = push_scope(err, args);
    const DbOptions options = db_options(args);
    const std::unique_ptr<DbConnection> db = connect(options);
    PushRequest request;
    const bool dry = action == "diff" || args.has_flag("--dry-run");
    request.mode = dry ? PushMode::dry_run : PushMode::write;
    request.allow_removals = args.has_flag("--allow-removals");
    request.allow_cascade = args.has_flag("--allow-cascade");
    // Goes through connect again, so with -p the password is asked for anew, as it is not kept.
    // The lambda refers to the local `options` and must not be called after run_db returns.
    request.reconnect = [&options] { return connect(options); };
    request.spans = scope.spans;
    request.spans_name = scope.spans_name;
    TablePlan plan;
    try {
        plan = push_maps(*db, scope.pushed, request, out, err);
    } catch (const std::exception& e) {
        // Every failure is meant to name itself; should one not, the line still says
        // something rather than "zmap: " alone.
        if (*e.what() == '\0') {
            throw std::runtime_error("zmap db " + action + " failed, and nothing said why");
        }
        throw;
    }
    flush_output(out);
    // Three changes found in a dry run give kFindings, while a push that wrote the same three
    // gives kDone.
    return dry && !plan.changes.empty() ? kFindings : kDone;
}
