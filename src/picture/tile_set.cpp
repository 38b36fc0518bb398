#include "picture/tile_set.h"

#include "picture/quiet_output.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A tile set that is no directory one may enter is named as such, not as a missing config.ini.
void check_tile_dir(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        throw std::runtime_error(std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode)) {
        throw std::runtime_error(std::strerror(ENOTDIR));
    }
    if (::access(dir.c_str(), X_OK) != 0) {
        throw std::runtime_error(std::strerror(errno));
    }
}

} // namespace

TileCatalogue load_tile_set(const std::string& tile_dir) {
    TileCatalogue catalogue;
    try {
        check_tile_dir(tile_dir);
        // Qt's warnings about a picture would break the silence of a good run, too.
        const QtMessageHandler previous = qInstallMessageHandler(quiet_messages);
        try {
            const WithoutPngReports quiet;
            load_tiles(catalogue, tile_dir, tile_dir, [](int) {});
        } catch (...) {
            qInstallMessageHandler(previous);
            throw;
        }
        qInstallMessageHandler(previous);
    } catch (const std::exception& e) {
        throw std::runtime_error("tile set \"" + tile_dir + "\": " + e.what());
    }
    return catalogue;
}
