#include "zmap/compare_commands.h"

#include "files/map_file.h"
#include "reports/map_diff.h"
#include "reports/map_dump.h"
#include "zmap/output.h"

#include <memory>
#include <ostream>

namespace {

std::unique_ptr<MapDocument> load(const std::string& path) {
    auto map = std::make_unique<MapDocument>();
    load_map_file(*map, path);
    return map;
}

} // namespace

int run_map_diff(std::ostream& out, const ParsedArgs& args) {
    const auto old_map = load(args.positional[0]);
    const auto new_map = load(args.positional[1]);
    const MapDiff diff = diff_maps(*old_map, *new_map);
    out << (args.has_flag("--json") ? diff_json(diff) : diff_text(diff));
    flush_output(out);
    return diff.empty() ? 0 : 1;
}

int run_map_dump(std::ostream& out, const ParsedArgs& args) {
    const auto map = load(args.positional[0]);
    out << map_dump(*map);
    flush_output(out);
    return 0;
}
