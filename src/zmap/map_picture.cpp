#include "zmap/map_picture.h"

#include "model/grid_geometry.h"
#include "system/replace_file.h"
#include "view/map_renderer.h"
#include "zmap/png_writer.h"
#include "zmap/view_tiling.h"

#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A view image before its first composition; the shipped tiles are opaque and cover it.
constexpr QRgb kViewFill = qRgb(255, 255, 255);
constexpr unsigned kMaxThreads = 8;

struct ViewJob {
    ViewBand columns;
    ViewBand rows;
};

// The picture's pixels, taken once: QImage::scanLine would detach, which is no thread's business.
struct PictureBits {
    uchar* bits;
    qsizetype bytes_per_line;
};

// Copies the band of `view` that the picture takes from it. Bands of different jobs never
// overlap, so jobs may copy at the same time.
void copy_band(const QImage& view, const ViewJob& job, PictureBits picture) {
    constexpr qsizetype kPixelBytes = 4;
    // The picture is the view of the whole map scrolled nowhere: the band's first cell lies there.
    const PixelPoint at = cell_origin(job.columns.scroll + 1, job.rows.scroll + 1, {});
    const qsizetype x = at.x;
    const qsizetype y = at.y;
    const auto bytes = static_cast<std::size_t>(job.columns.count * kCellPixels * kPixelBytes);
    for (int line = 0; line < job.rows.count * kCellPixels; ++line) {
        std::memcpy(picture.bits + (y + line) * picture.bytes_per_line + x * kPixelBytes,
                    view.constScanLine(line), bytes);
    }
}

class Stopwatch {
public:
    double lap_ms() {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - m_last).count();
        m_last = now;
        return ms;
    }

private:
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

// The render command prints nothing on success; Qt's own warnings (a missing runtime
// directory of the offscreen platform, say) would break that.
void quiet_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "zmap: %s\n", message.toLocal8Bit().constData());
    }
}

// Holds back what is written to standard error while it lives, and passes it on afterwards
// without the PNG library's own reports ("libpng error: ...", "libpng warning: ..."), which it
// prints by itself before the image reader returns a failure that zmap reports in its one line.
class WithoutPngReports {
public:
    WithoutPngReports() : m_held(std::tmpfile()), m_saved(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        if (!m_held || m_saved < 0 || ::dup2(::fileno(m_held), STDERR_FILENO) < 0) {
            release(); // nothing held back: the reports go through
        }
    }
    ~WithoutPngReports() {
        if (!m_held) {
            return;
        }
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        std::rewind(m_held);
        char line[4096];
        while (std::fgets(line, sizeof line, m_held)) {
            if (std::strncmp(line, "libpng ", 7) != 0) {
                std::fputs(line, stderr);
            }
        }
        std::fflush(stderr);
        release();
    }
    WithoutPngReports(const WithoutPngReports&) = delete;
    WithoutPngReports& operator=(const WithoutPngReports&) = delete;

private:
    void release() {
        if (m_held) {
            std::fclose(m_held);
        }
        if (m_saved >= 0) {
            ::close(m_saved);
        }
        m_held = nullptr;
        m_saved = -1;
    }

    std::FILE* m_held;
    int m_saved;
};

// The arguments of a picture-drawing application without a display.
struct OffscreenArgs {
    int argc = 3;
    char arg0[5] = "zmap";
    char arg1[10] = "-platform";
    char arg2[10] = "offscreen";
    char* argv[4] = {arg0, arg1, arg2, nullptr};
};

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

QImage compose_map_picture(const MapDocument& map, const TileCatalogue& tiles,
                           const SystemOverlays& system, ViewSwitches switches) {
    QImage picture(map.map_width * kCellPixels, map.map_height * kCellPixels, QImage::Format_RGB32);
    std::vector<ViewJob> jobs;
    for (const ViewBand& rows : view_bands(map.map_height)) {
        for (const ViewBand& columns : view_bands(map.map_width)) {
            jobs.push_back({columns, rows});
        }
    }
    const PictureBits bits{picture.bits(), picture.bytesPerLine()};
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        MapRenderer renderer(tiles, system);
        QImage view(kViewPixels, kViewPixels, QImage::Format_RGB32);
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            view.fill(kViewFill);
            renderer.compose_view(view, map, {jobs[i].columns.scroll, jobs[i].rows.scroll, 0},
                                  switches);
            copy_band(view, jobs[i], bits);
        }
    };
    const unsigned threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1,
                                                  std::min<std::size_t>(kMaxThreads, jobs.size()));
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        helpers.emplace_back(work);
    }
    work();
    helpers.clear(); // joins: every band is in place
    return picture;
}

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

void render_map_file(const MapDocument& map, const std::string& tile_dir, ViewSwitches switches,
                     const std::string& out_path) {
    Stopwatch clock;
    qInstallMessageHandler(quiet_messages);
    OffscreenArgs args;
    const QGuiApplication app(args.argc, args.argv); // outlives every picture and font below
    const double start_ms = clock.lap_ms();
    const TileCatalogue tiles = load_tile_set(tile_dir);
    const SystemOverlays system = make_system_overlays();
    const double tiles_ms = clock.lap_ms();
    const QImage picture = compose_map_picture(map, tiles, system, switches);
    const double compose_ms = clock.lap_ms();
    std::string png;
    try {
        png = encode_png(picture);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("Cannot write file \"" + out_path + "\". " + e.what());
    }
    const double encode_ms = clock.lap_ms();
    replace_file(out_path, png, WriteFailureText::path_and_reason);
    const double write_ms = clock.lap_ms();
    if (std::getenv("ZMAP_TIMING") != nullptr) {
        std::fprintf(stderr,
                     "zmap: render timing: qt %.1f ms, tiles %.1f ms, compose %.1f ms, "
                     "encode %.1f ms, write %.1f ms (%lld bytes)\n",
                     start_ms, tiles_ms, compose_ms, encode_ms, write_ms,
                     static_cast<long long>(png.size()));
    }
}
