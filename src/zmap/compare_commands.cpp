#include "zmap/compare_commands.h"

#include "files/map_file.h"
#include "zmap/map_diff.h"
#include "zmap/map_dump.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace {

// 650041 as "650,041".
std::string with_thousands(std::uintmax_t number) {
    std::string digits = std::to_string(number);
    for (int k = static_cast<int>(digits.size()) - 3; k > 0; k -= 3) {
        digits.insert(static_cast<std::size_t>(k), ",");
    }
    return digits;
}

} // namespace

std::unique_ptr<MapDocument> load_map_for_command(const std::string& path) {
    auto map = std::make_unique<MapDocument>();
    try {
        load_map_file(*map, path);
    } catch (const std::runtime_error& e) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (std::string_view(e.what()) != "Stream read error" || error || size >= kMapFileSize) {
            throw;
        }
        throw std::runtime_error(path + ": Stream read error (" + with_thousands(size) +
                                 " bytes; a map file has " + with_thousands(kMapFileSize) + ")");
    }
    return map;
}

void flush_output(std::ostream& out) {
    out.flush();
    if (!out) {
        throw std::runtime_error("Stream write error");
    }
}

int run_map_diff(std::ostream& out, const ParsedArgs& args) {
    const auto old_map = load_map_for_command(args.positional[0]);
    const auto new_map = load_map_for_command(args.positional[1]);
    const MapDiff diff = diff_maps(*old_map, *new_map);
    out << (args.has_flag("--json") ? diff_json(diff) : diff_text(diff));
    flush_output(out);
    return diff.empty() ? 0 : 1;
}

int run_map_dump(std::ostream& out, const ParsedArgs& args) {
    const auto map = load_map_for_command(args.positional[0]);
    out << map_dump(*map);
    flush_output(out);
    return 0;
}
