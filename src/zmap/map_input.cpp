#include "zmap/map_input.h"

#include "files/map_file.h"

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// 650041 as "650,041".
std::string with_thousands(std::uintmax_t number) {
    std::string digits = std::to_string(number);
    // Going from the right keeps the smaller positions valid after an insertion: 1234567 gets its
    // commas at 4 and then at 1, giving 1,234,567.
    for (int k = static_cast<int>(digits.size()) - 3; k > 0; k -= 3) {
        digits.insert(static_cast<std::size_t>(k), ",");
    }
    return digits;
}

// `message` of a reader about `path` naming `name` instead: the readers name a file as
// "Cannot open file "PATH". ..." or "PATH: ..."; any other message gets "NAME: " before it.
std::string renamed_in_message(std::string message, const std::string& path,
                               const std::string& name) {
    const std::string quoted = '"' + path + '"';
    if (const std::size_t at = message.find(quoted); at != std::string::npos) {
        return message.replace(at, quoted.size(), '"' + name + '"');
    }
    if (message.starts_with(path + ": ")) {
        return message.replace(0, path.size(), name);
    }
    return name + ": " + message;
}

// The map file at `path`, as load_map_file reads it, with the size of a file too short for a map
// in its message.
std::unique_ptr<MapDocument> load_map_for_command(const std::string& path) {
    auto map = std::make_unique<MapDocument>();
    try {
        load_map_file(*map, path);
    } catch (const std::runtime_error& e) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        // The error is reworded just for a file known to be short; otherwise the original
        // exception goes on unchanged, also when the size cannot be read.
        if (std::string_view(e.what()) != "Stream read error" || error || size >= kMapFileSize) {
            throw;
        }
        throw std::runtime_error(path + ": Stream read error (" + with_thousands(size) +
                                 " bytes; a map file has " + with_thousands(kMapFileSize) + ")");
    }
    return map;
}

// As load_map_for_command, `name` in every message instead of `path`.
std::unique_ptr<MapDocument> load_map_named(const std::string& path, const std::string& name) {
    try {
        return load_map_for_command(path);
    } catch (const std::runtime_error& e) {
        if (name == path) {
            throw;
        }
        throw std::runtime_error(renamed_in_message(e.what(), path, name));
    }
}

// Says on `err` how many bytes after the map the file at `path` holds, since the map file's
// reader takes the first 650,041 bytes and ignores the rest.
void note_rest(std::ostream& err, const std::string& path, const std::string& name) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > kMapFileSize) {
        err << "zmap: " << name << ": " << size - kMapFileSize
            << " bytes after the map are ignored\n";
        err.flush();
    }
}

// The map at `path` read as `kind` says; `name` in its messages.
std::unique_ptr<MapDocument> load_map_as(std::ostream& err, Positional kind,
                                         const std::string& path, const std::string& name) {
    if (kind != Positional::map && kind != Positional::noted_map) {
        throw std::logic_error("the command's row names no map where a map is read");
    }
    auto map = load_map_named(path, name);
    if (kind == Positional::noted_map) {
        note_rest(err, path, name);
    }
    return map;
}

} // namespace

std::unique_ptr<MapDocument> load_map_argument(std::ostream& err, const ParsedArgs& args,
                                               std::size_t k) {
    return load_map_argument(err, args, k, args.positional.at(k));
}

std::unique_ptr<MapDocument> load_map_argument(std::ostream& err, const ParsedArgs& args,
                                               std::size_t k, const std::string& name) {
    const Positional kind = k < args.kinds.size() ? args.kinds[k] : Positional::other;
    return load_map_as(err, kind, args.positional.at(k), name);
}

std::unique_ptr<MapDocument> load_world_map(std::ostream& err, const ParsedArgs& args,
                                            const std::string& path, bool again) {
    if (args.region_maps == Positional::other) {
        throw std::logic_error("the command's row names no world whose maps are read");
    }
    return load_map_as(err, again ? Positional::map : args.region_maps, path, path);
}
