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

std::unique_ptr<MapDocument> load_map_noting_rest(std::ostream& err, const std::string& path) {
    return load_map_named(err, path, path);
}

std::unique_ptr<MapDocument> load_map_named(std::ostream& err, const std::string& path,
                                            const std::string& name) {
    std::unique_ptr<MapDocument> map;
    try {
        map = load_map_for_command(path);
    } catch (const std::runtime_error& e) {
        if (name == path) {
            throw;
        }
        throw std::runtime_error(renamed_in_message(e.what(), path, name));
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > kMapFileSize) {
        err << "zmap: " << name << ": " << size - kMapFileSize
            << " bytes after the map are ignored\n";
        err.flush();
    }
    return map;
}
