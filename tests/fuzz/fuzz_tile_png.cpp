// The tile loader with arbitrary bytes as one of its PNG files. In a private directory with
// config.ini "tiles=10" and good pictures land/0.png .. land/10.png, the first input byte picks
// the file that the rest of the input replaces. load_tiles must then give all eleven tiles,
// the others unchanged, or an error naming that file with the tiles before it loaded and none
// after it.

#include "fuzz_check.h"
#include "scratch_dir.h"

#include "view/tile_catalogue.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The highest tile number, not the count: the loops run to n <= kTiles, so eleven files are made,
// 0 to 10.
constexpr int kTiles = 10;

// Both lists are indexed by tile number, so they must be filled in ascending order from 0.
struct Scene {
    std::string dir;
    std::vector<QByteArray> files; // the good bytes of land/N.png
    std::vector<QImage> pictures;  // and their pictures as the catalogue holds them
};

std::string tile_name(int n) {
    return "land/" + std::to_string(n) + ".png";
}

// Mode "wb" truncates, so a short input leaves no tail of the longer file it replaces. A size of 0
// passes the check and leaves an empty file.
void write_bytes(const std::string& path, const char* bytes, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr, "cannot write %s", path.c_str());
    FUZZ_CHECK(std::fwrite(bytes, 1, size, file) == size, "short write to %s", path.c_str());
    std::fclose(file);
}

std::string in_scene(const std::string& dir, const std::string& name) {
    return dir + "/" + name;
}

// The tile set of the target's own directory.
Scene& scene() {
    // Built on the first call and kept for the whole process. It is never deleted, so the exit
    // handler below can still read the directory name from it.
    static Scene* s = [] {
        auto* made = new Scene;
        made->dir = make_scratch_dir("fuzz_tile_png");
        FUZZ_CHECK(::mkdir(in_scene(made->dir, "land").c_str(), 0755) == 0, "cannot set up %s",
                   made->dir.c_str());
        const std::string config = "[gfx]\ntiles=" + std::to_string(kTiles) + "\n";
        write_bytes(in_scene(made->dir, "config.ini"), config.data(), config.size());
        for (int n = 0; n <= kTiles; ++n) {
            QImage picture(52, 52, QImage::Format_ARGB32);
            // Each tile gets its own colour, so a tile loaded into the wrong slot compares
            // unequal: tile 1 is (20, 235, 100), tile 10 is (200, 55, 100). Tile 0 alone is fully
            // transparent.
            picture.fill(QColor(n * 20, 255 - n * 20, 100, n == 0 ? 0 : 255));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            FUZZ_CHECK(picture.save(&buffer, "PNG"), "cannot encode tile %d", n);
            write_bytes(in_scene(made->dir, tile_name(n)), bytes.constData(),
                        static_cast<std::size_t>(bytes.size()));
            made->files.push_back(bytes);
            made->pictures.push_back(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
        // The files go before their directories, since rmdir removes only empty ones.
        std::atexit([] {
            const std::string& dir = scene().dir;
            for (int n = 0; n <= kTiles; ++n) {
                ::unlink(in_scene(dir, tile_name(n)).c_str());
            }
            ::rmdir(in_scene(dir, "land").c_str());
            ::unlink(in_scene(dir, "config.ini").c_str());
            ::rmdir(dir.c_str());
        });
        return made;
    }();
    return *s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Scene& s = scene();
    if (size == 0) {
        return 0;
    }
    // The remainder keeps the choice within 0 to 10: byte 21 picks tile 10, byte 22 tile 0.
    const int chosen = data[0] % (kTiles + 1);
    write_bytes(in_scene(s.dir, tile_name(chosen)), reinterpret_cast<const char*>(data + 1),
                size - 1);

    TileCatalogue catalogue;
    std::vector<int> maxima;
    std::string error;
    try {
        // Collecting each reported maximum lets the check below see both the value and the number
        // of calls.
        load_tiles(catalogue, s.dir, s.dir, [&](int max) { maxima.push_back(max); });
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    // The good file goes back before any result is checked, because later runs share the directory
    // and expect just one replaced tile.
    const QByteArray& good = s.files[static_cast<std::size_t>(chosen)];
    write_bytes(in_scene(s.dir, tile_name(chosen)), good.constData(),
                static_cast<std::size_t>(good.size()));

    // Exactly one call with 10 - 10 = 0 passes, also when loading failed.
    FUZZ_CHECK(maxima == std::vector<int>{kTiles - 10}, "the palette range was set %zu times",
               maxima.size());
    FUZZ_CHECK(catalogue.tile_count == kTiles, "tile_count %d", catalogue.tile_count);
    const std::size_t loaded = catalogue.tiles.size();
    if (!error.empty()) {
        FUZZ_CHECK(error.find("\"" + tile_name(chosen) + "\"") != std::string::npos,
                   "the error does not name %s: %s", tile_name(chosen).c_str(), error.c_str());
        // Tiles load in ascending order, so a failure at tile 3 leaves tiles 0, 1 and 2: a size of
        // 3.
        FUZZ_CHECK(loaded == static_cast<std::size_t>(chosen),
                   "%zu tiles loaded when tile %d failed", loaded, chosen);
    } else {
        FUZZ_CHECK(loaded == kTiles + 1, "%zu tiles loaded without an error", loaded);
        // The input may happen to be a readable picture of unknown content, so it only has to be
        // non-empty.
        const QImage& picture = catalogue.tiles[static_cast<std::size_t>(chosen)];
        FUZZ_CHECK(!picture.isNull() && picture.width() > 0 && picture.height() > 0,
                   "tile %d was taken without a picture", chosen);
    }
    // Bounded by what was loaded: after an error at tile 3 this compares tiles 0 to 2, without one
    // all but the chosen tile.
    for (std::size_t n = 0; n < loaded; ++n) {
        if (static_cast<int>(n) != chosen) {
            FUZZ_CHECK(catalogue.tiles[n] == s.pictures[n], "tile %zu changed", n);
        }
    }
    return 0;
}
