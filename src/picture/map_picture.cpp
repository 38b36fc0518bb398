#include "picture/map_picture.h"

#include "model/grid_geometry.h"
#include "picture/quiet_output.h"
#include "picture/tile_rows.h"
#include "picture/tile_set.h"
#include "raster/picture_scaler.h"
#include "raster/png_writer.h"
#include "raster/view_tiling.h"
#include "system/replace_file.h"
#include "view/map_renderer.h"

#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

// A view image before its first composition; the shipped tiles are opaque and cover it.
constexpr QRgb kViewFill = qRgb(255, 255, 255);
constexpr unsigned kMaxThreads = 8;
// Cell rows a strip holds. Two keep a strip of a full-width picture at 1.6 MB, so the strips
// in flight stay small, and give a 100-row map 50 strips to share out.
constexpr int kStripCells = 2;
// What one thread's renderer may keep of rendered texts. A strip's texts are needed by its own
// view and the next one to the right, so little has to stay.
constexpr qsizetype kTextBudget = qsizetype{1} << 20;

using Clock = std::chrono::steady_clock;

double mib(std::size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Rows of cells, 0-based: the picture's strips from top to bottom.
struct Strip {
    int first_row;
    int rows;
};

// One view across: composed scrolled past `scroll` columns, giving the picture `count` columns
// from column `first` (0-based).
struct ColumnView {
    int scroll;
    int first;
    int count;
};

std::vector<Strip> strips_of(const CellRect& cells) {
    std::vector<Strip> strips;
    for (int row = cells.first_row - 1; row < cells.last_row; row += kStripCells) {
        strips.push_back({row, std::min(kStripCells, cells.last_row - row)});
    }
    return strips;
}

// The views of the full picture (view_bands) that hold the region's columns, so a region is
// exactly the crop of the full picture.
std::vector<ColumnView> column_views_of(const MapDocument& map, const CellRect& cells) {
    std::vector<ColumnView> views;
    for (const ViewBand& band : view_bands(map.map_width)) {
        const int first = std::max(band.scroll, cells.first_col - 1);
        const int end = std::min(band.scroll + band.count, cells.last_col);
        if (first < end) {
            views.push_back({band.scroll, first, end - first});
        }
    }
    return views;
}

// Runs the steps of items 0, 1, 2, ... strictly in order and one at a time, each on whichever
// thread delivers the item that completes a run of ready ones; no thread waits for another.
template <typename Item> class InOrder {
public:
    // Hands in item `index`, then runs every step that has become due: `step(item)` in order,
    // and for each its `after(result)` outside the order, while a later step may already run.
    template <typename Step, typename After>
    void deliver(std::size_t index, Item item, Step&& step, After&& after) {
        std::unique_lock lock(m_mutex);
        m_ready.emplace(index, std::move(item));
        while (!m_busy) {
            const auto due = m_ready.find(m_next);
            if (due == m_ready.end()) {
                return;
            }
            Item current = std::move(due->second);
            m_ready.erase(due);
            m_busy = true;
            lock.unlock();
            auto result = step(current);
            lock.lock();
            m_busy = false;
            ++m_next;
            lock.unlock();
            after(result);
            lock.lock();
        }
    }

private:
    std::mutex m_mutex;
    std::map<std::size_t, Item> m_ready;
    std::size_t m_next = 0;
    bool m_busy = false;
};

// The threads' own sums of PictureTimes, added up at the end.
struct StageTimes {
    double compose = 0, pack = 0, scale = 0, compress = 0, write = 0;
    std::size_t band_bytes = 0, text_bytes = 0, encoder_bytes = 0;
};

// A downscaled strip on its way to being joined with its neighbours and then compressed; each
// knows its strip, since any thread may carry it.
struct SourceStrip {
    std::size_t index;
    bool last;
    ScaledStrip strip;
};
struct ScaledRows {
    std::size_t index;
    bool last;
    std::vector<uint8_t> rows;
};

// Converts `count` pixels of an RGB32 line into R, G, B bytes.
void pack_pixels(const QRgb* pixels, int count, uint8_t* out) {
    for (int x = 0; x < count; ++x, out += 3) {
        out[0] = static_cast<uint8_t>(qRed(pixels[x]));
        out[1] = static_cast<uint8_t>(qGreen(pixels[x]));
        out[2] = static_cast<uint8_t>(qBlue(pixels[x]));
    }
}

// A part of the picture as the job keeps it: where it lies, and its map with what is prepared
// from it while strips still need it.
struct PartSlot {
    PicturePart part;
    std::shared_ptr<const MapDocument> fixed; // a map given whole, never dropped
    int first_row = 0;                        // picture rows [first_row, end_row), from 0
    int end_row = 0;
    int first_col = 0; // the row buffer's column, from 0, of part.cells.first_col

    struct Loaded {
        std::shared_ptr<const MapDocument> map;
        std::vector<ColumnView> views;
        std::optional<TileRows> tile_rows; // for a scaled picture without overlays
    };
    std::mutex mutex;
    std::shared_ptr<const Loaded> loaded;
    int strips_left = 0; // strips that still need it
};

class PictureJob {
public:
    PictureJob(std::vector<PicturePart> parts, const MapDocument* whole, const TileCatalogue& tiles,
               const SystemOverlays& system, ViewSwitches switches, const PictureGeometry& geometry,
               const PngAssembler::Sink& sink, const CellMarks* marks)
        : m_tiles(tiles), m_system(system), m_switches(switches), m_geometry(geometry),
          m_marks(marks), m_strips(strips_of(geometry.cells)),
          m_assembler(geometry.width, geometry.height, PngOptions{}, sink) {
        m_slots.reserve(parts.size());
        for (PicturePart& part : parts) {
            auto slot = std::make_unique<PartSlot>();
            slot->first_row = part.at.row - 1;
            slot->end_row = slot->first_row + part.cells.rows();
            slot->first_col = part.at.col - geometry.cells.first_col;
            slot->part = std::move(part);
            if (whole != nullptr) {
                slot->fixed = std::shared_ptr<const MapDocument>(whole, [](const MapDocument*) {});
            }
            for (const Strip& strip : m_strips) {
                slot->strips_left += overlaps(*slot, strip);
            }
            m_slots.push_back(std::move(slot));
        }
        m_covers_all = whole != nullptr;
        if (geometry.scaled()) {
            m_scaler.emplace(geometry.source_width, geometry.source_height, geometry.width,
                             geometry.height);
            m_joiner.emplace(*m_scaler);
            // Without overlays each cell is its tile's picture: the source rows are read
            // from the tiles, which gives the very sums the composed picture gives.
            m_from_tiles = switches == ViewSwitches{};
            if (m_from_tiles) {
                m_fill.emplace(TileRows::filled(kViewFill));
                m_bank = TileRows::new_bank();
            }
        }
    }

    std::size_t strip_count() const { return m_strips.size(); }

    // One thread's share: strips taken in order until none is left or a thread failed.
    void work(StageTimes& times) {
        Worker worker(m_tiles, m_system);
        for (std::size_t i = m_next++; i < m_strips.size() && !m_failed; i = m_next++) {
            try {
                make_strip(worker, i, times);
            } catch (...) {
                const std::lock_guard lock(m_error_mutex);
                if (!m_error) {
                    m_error = std::current_exception();
                }
                m_failed = true;
            }
        }
        times.band_bytes = worker.rows.capacity() + std::size_t(worker.view.sizeInBytes()) +
                           worker.sums.capacity() * sizeof(uint32_t);
        times.text_bytes = worker.text_peak;
        times.encoder_bytes = worker.compressor.bytes_held();
    }

    void finish() const {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
    }

private:
    struct Worker {
        Worker(const TileCatalogue& tiles, const SystemOverlays& system)
            : renderer(tiles, system, kTextBudget),
              view(kViewPixels, kViewPixels, QImage::Format_RGB32) {}
        MapRenderer renderer;
        QImage view;
        std::vector<uint8_t> rows;
        std::vector<uint32_t> sums;
        std::vector<RowPiece> pieces;
        std::vector<RowPiece> part_pieces;
        PngSegmentCompressor compressor;
        std::size_t text_peak = 0;
    };

    // The parts a strip draws, each loaded, held for the time of the strip.
    using Held = std::vector<std::pair<const PartSlot*, std::shared_ptr<const PartSlot::Loaded>>>;

    static bool overlaps(const PartSlot& slot, const Strip& strip) {
        return slot.first_row < strip.first_row + strip.rows && strip.first_row < slot.end_row;
    }

    // The part's map and what the picture prepares from it, loaded on the first strip that
    // needs it.
    std::shared_ptr<const PartSlot::Loaded> hold(PartSlot& slot) {
        const std::lock_guard lock(slot.mutex);
        if (!slot.loaded) {
            auto loaded = std::make_shared<PartSlot::Loaded>();
            loaded->map =
                slot.fixed ? slot.fixed : std::shared_ptr<const MapDocument>(slot.part.load());
            loaded->views = column_views_of(*loaded->map, slot.part.cells);
            if (m_from_tiles) {
                loaded->tile_rows = TileRows::of(*loaded->map, m_tiles, slot.part.cells, kViewFill,
                                                 m_marks, m_bank);
            }
            slot.loaded = std::move(loaded);
        }
        return slot.loaded;
    }

    // Lets go of the parts of a finished strip; a part no later strip needs is dropped.
    void release(const Strip& strip) {
        for (const auto& slot : m_slots) {
            if (!overlaps(*slot, strip)) {
                continue;
            }
            const std::lock_guard lock(slot->mutex);
            if (--slot->strips_left == 0) {
                slot->loaded.reset();
            }
        }
    }

    Held held_parts(const Strip& strip) {
        Held held;
        for (const auto& slot : m_slots) {
            if (overlaps(*slot, strip)) {
                held.emplace_back(slot.get(), hold(*slot));
            }
        }
        return held;
    }

    // Into the strip's rows, the rows of one part that lie in the strip: its views composed
    // with the part's first row of the strip at the top, or as near as the scroll range allows.
    void compose_part(Worker& worker, const Strip& strip, const PartSlot& slot,
                      const PartSlot::Loaded& loaded, StageTimes& times) {
        const std::size_t row_bytes = png_row_bytes(m_geometry.source_width);
        const int from_row = std::max(strip.first_row, slot.first_row);
        const int end_row = std::min(strip.first_row + strip.rows, slot.end_row);
        const int lines = (end_row - from_row) * kCellPixels;
        const MapDocument& map = *loaded.map;
        const int map_row = from_row - slot.first_row + slot.part.cells.first_row - 1;
        const int scroll = std::min(map_row, map.map_height - kViewCells);
        const int skipped = cell_origin(1, map_row + 1, ViewPosition{0, scroll, 0}).y;
        QImage view(worker.view.bits(), kViewPixels, skipped + lines, worker.view.bytesPerLine(),
                    QImage::Format_RGB32);
        const int first_col = slot.part.cells.first_col - 1;
        uint8_t* first_line =
            worker.rows.data() + std::size_t(from_row - strip.first_row) * kCellPixels * row_bytes;
        for (const ColumnView& cv : loaded.views) {
            auto start = Clock::now();
            view.fill(kViewFill);
            worker.renderer.compose_view(view, map, ViewPosition{cv.scroll, scroll, 0}, m_switches);
            worker.text_peak =
                std::max(worker.text_peak, std::size_t(worker.renderer.text_cache_bytes()));
            times.compose += ms_since(start);
            start = Clock::now();
            const int from = cell_origin(cv.first + 1, 1, ViewPosition{cv.scroll, 0, 0}).x;
            uint8_t* out = first_line + 1 +
                           std::size_t(slot.first_col + cv.first - first_col) * kCellPixels * 3;
            for (int line = 0; line < lines; ++line, out += row_bytes) {
                pack_pixels(reinterpret_cast<const QRgb*>(view.constScanLine(skipped + line)) +
                                from,
                            cv.count * kCellPixels, out);
            }
            times.pack += ms_since(start);
        }
    }

    // The source rows of strip `index` in the PNG's row layout, in worker.rows.
    void compose_strip(Worker& worker, const Strip& strip, const Held& held, StageTimes& times) {
        const std::size_t row_bytes = png_row_bytes(m_geometry.source_width);
        const int lines = strip.rows * kCellPixels;
        worker.rows.resize(row_bytes * static_cast<std::size_t>(lines));
        // Where no part is, the picture shows the white of an empty view.
        if (!m_covers_all) {
            for (int line = 0; line < lines; ++line) {
                std::memset(worker.rows.data() + std::size_t(line) * row_bytes + 1, 0xff,
                            row_bytes - 1);
            }
        }
        for (const auto& [slot, loaded] : held) {
            compose_part(worker, strip, *slot, *loaded, times);
        }
        if (m_marks) {
            mark_strip(worker, strip);
        }
    }

    // The marks laid on a strip's composed rows, cell by cell.
    void mark_strip(Worker& worker, const Strip& strip) const {
        const std::size_t row_bytes = png_row_bytes(m_geometry.source_width);
        const CellRect& cells = m_geometry.cells;
        for (int line = 0; line < strip.rows * kCellPixels; ++line) {
            const int row = strip.first_row + 1 + line / kCellPixels;
            uint8_t* out = worker.rows.data() + std::size_t(line) * row_bytes + 1;
            for (int col = cells.first_col; col <= cells.last_col; ++col, out += kCellPixels * 3) {
                mark_cell_line(m_marks->at(col, row), line % kCellPixels, out);
            }
        }
    }

    // The pieces of one source line of the strip from the parts' tiles: white where no part is.
    void line_pieces(Worker& worker, const Held& held, int row, int line) const {
        const int columns = m_geometry.cells.cols();
        worker.pieces.clear();
        if (!m_covers_all) {
            m_fill->pieces_of(0, line, worker.part_pieces);
            worker.pieces.assign(std::size_t(columns), worker.part_pieces[0]);
        }
        for (const auto& [slot, loaded] : held) {
            if (row < slot->first_row || row >= slot->end_row) {
                continue;
            }
            loaded->tile_rows->pieces_of(row - slot->first_row, line, worker.part_pieces);
            if (m_covers_all) {
                worker.pieces = worker.part_pieces;
                continue;
            }
            std::copy(worker.part_pieces.begin(), worker.part_pieces.end(),
                      worker.pieces.begin() + slot->first_col);
        }
    }

    // The column sums of the strip's source rows, in worker.sums; returns how many rows.
    std::size_t reduce_strip(Worker& worker, const Strip& strip, const Held& held,
                             StageTimes& times) {
        const std::size_t sums_per_row = std::size_t(m_geometry.width) * 3;
        const bool from_tiles =
            m_from_tiles && std::all_of(held.begin(), held.end(), [](const auto& h) {
                return h.second->tile_rows.has_value();
            });
        if (from_tiles) {
            const auto start = Clock::now();
            const std::size_t lines = std::size_t(strip.rows) * kCellPixels;
            worker.sums.resize(sums_per_row * lines);
            for (std::size_t line = 0; line < lines; ++line) {
                line_pieces(worker, held, strip.first_row + int(line) / kCellPixels,
                            int(line) % kCellPixels);
                m_scaler->reduce_pieces(worker.pieces.data(), kCellPixels,
                                        worker.sums.data() + line * sums_per_row);
            }
            times.scale += ms_since(start);
            return lines;
        }
        compose_strip(worker, strip, held, times);
        const auto start = Clock::now();
        const std::size_t row_bytes = png_row_bytes(m_geometry.source_width);
        const std::size_t lines = worker.rows.size() / row_bytes;
        worker.sums.resize(sums_per_row * lines);
        for (std::size_t line = 0; line < lines; ++line) {
            m_scaler->reduce_row(worker.rows.data() + line * row_bytes + 1,
                                 worker.sums.data() + line * sums_per_row);
        }
        times.scale += ms_since(start);
        return lines;
    }

    void make_strip(Worker& worker, std::size_t index, StageTimes& times) {
        const Strip& strip = m_strips[index];
        const bool last = index + 1 == m_strips.size();
        if (!m_scaler) {
            {
                const Held held = held_parts(strip);
                compose_strip(worker, strip, held, times);
            }
            release(strip);
            const auto start = Clock::now();
            PngSegment segment = worker.compressor.compress(worker.rows, m_geometry.width, last);
            times.compress += ms_since(start);
            write_in_order(index, std::move(segment), times);
            return;
        }
        // Downscaled: the strip's rows are scaled here; the rows it shares with its
        // neighbours are finished when the strips are joined in order.
        std::size_t lines = 0;
        {
            const Held held = held_parts(strip);
            lines = reduce_strip(worker, strip, held, times);
        }
        release(strip);
        const auto start = Clock::now();
        const int first_line = (strip.first_row - (m_geometry.cells.first_row - 1)) * kCellPixels;
        ScaledStrip scaled =
            m_scaler->scale_strip(first_line, static_cast<int>(lines), worker.sums.data());
        times.scale += ms_since(start);
        m_rows_in_order.deliver(
            index, SourceStrip{index, last, std::move(scaled)},
            [&](SourceStrip& due) {
                const auto begin = Clock::now();
                ScaledRows result{due.index, due.last, {}};
                m_joiner->join(due.strip, result.rows);
                times.scale += ms_since(begin);
                return result;
            },
            [&](ScaledRows& done) {
                // The last strip always finishes the last row, and with it the stream.
                std::optional<PngSegment> segment;
                if (!done.rows.empty() || done.last) {
                    const auto begin = Clock::now();
                    segment = worker.compressor.compress(done.rows, m_geometry.width, done.last);
                    times.compress += ms_since(begin);
                }
                write_in_order(done.index, std::move(segment), times);
            });
    }

    void write_in_order(std::size_t index, std::optional<PngSegment> segment, StageTimes& times) {
        m_segments_in_order.deliver(
            index, std::move(segment),
            [&](const std::optional<PngSegment>& due) {
                const auto start = Clock::now();
                if (due) {
                    m_assembler.add(*due);
                }
                times.write += ms_since(start);
                return 0;
            },
            [](int) {});
    }

    const TileCatalogue& m_tiles;
    const SystemOverlays& m_system;
    ViewSwitches m_switches;
    PictureGeometry m_geometry;
    const CellMarks* m_marks;
    std::vector<Strip> m_strips;
    std::vector<std::unique_ptr<PartSlot>> m_slots;
    bool m_covers_all = false; // one map covers every cell of the picture
    bool m_from_tiles = false;
    std::optional<TileRows> m_fill;
    std::shared_ptr<TileRows::Bank> m_bank; // the tile pictures every part's TileRows shares
    std::optional<PictureScaler> m_scaler;
    PngAssembler m_assembler;
    std::optional<PictureScaler::Joiner> m_joiner;
    InOrder<SourceStrip> m_rows_in_order;
    InOrder<std::optional<PngSegment>> m_segments_in_order;

    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_failed{false};
    std::mutex m_error_mutex;
    std::exception_ptr m_error;
};

class Stopwatch {
public:
    double lap_ms() {
        const auto now = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - m_last).count();
        m_last = now;
        return ms;
    }

private:
    Clock::time_point m_last = Clock::now();
};

// The arguments of a picture-drawing application without a display.
struct OffscreenArgs {
    int argc = 3;
    char arg0[5] = "zmap";
    char arg1[10] = "-platform";
    char arg2[10] = "offscreen";
    char* argv[4] = {arg0, arg1, arg2, nullptr};
};

} // namespace

unsigned picture_threads(int strips) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int cpus = 1;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        cpus = std::max(1, CPU_COUNT(&allowed));
    }
    return static_cast<unsigned>(
        std::clamp(std::min(cpus, static_cast<int>(kMaxThreads)), 1, std::max(strips, 1)));
}

namespace {

void write_picture(std::vector<PicturePart> parts, const MapDocument* whole,
                   const TileCatalogue& tiles, const SystemOverlays& system, ViewSwitches switches,
                   const PictureGeometry& geometry, const PngAssembler::Sink& sink,
                   PictureTimes* times, const CellMarks* marks) {
    PictureJob job(std::move(parts), whole, tiles, system, switches, geometry, sink, marks);
    const unsigned threads = picture_threads(static_cast<int>(job.strip_count()));
    std::vector<StageTimes> stage_times(threads);
    {
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < threads; ++t) {
            helpers.emplace_back([&job, &stage_times, t] { job.work(stage_times[t]); });
        }
        job.work(stage_times[0]);
    } // joins: every strip is written or a thread failed
    job.finish();
    if (times != nullptr) {
        *times = PictureTimes{threads};
        for (const StageTimes& t : stage_times) {
            times->compose_ms += t.compose;
            times->pack_ms += t.pack;
            times->scale_ms += t.scale;
            times->compress_ms += t.compress;
            times->write_ms += t.write;
            times->band_bytes += t.band_bytes;
            times->text_bytes += t.text_bytes;
            times->encoder_bytes += t.encoder_bytes;
        }
    }
}

} // namespace

void write_map_picture(const MapDocument& map, const TileCatalogue& tiles,
                       const SystemOverlays& system, ViewSwitches switches,
                       const PictureGeometry& geometry, const PngAssembler::Sink& sink,
                       PictureTimes* times, const CellMarks* marks) {
    // The map is the picture's one part, its cells numbered as the map's.
    PicturePart part{nullptr, geometry.cells, {geometry.cells.first_col, geometry.cells.first_row}};
    write_picture({std::move(part)}, &map, tiles, system, switches, geometry, sink, times, marks);
}

void write_parts_picture(std::vector<PicturePart> parts, const TileCatalogue& tiles,
                         const SystemOverlays& system, ViewSwitches switches,
                         const PictureGeometry& geometry, const PngAssembler::Sink& sink,
                         PictureTimes* times) {
    write_picture(std::move(parts), nullptr, tiles, system, switches, geometry, sink, times,
                  nullptr);
}

namespace {

// Writes the picture that `draw` streams (its sink, the tiles, the overlays, the times) into
// `out_path`, as the render command does.
using DrawPicture = std::function<void(const PngAssembler::Sink&, const TileCatalogue&,
                                       const SystemOverlays&, PictureTimes*)>;

void render_picture_file(const DrawPicture& draw, const std::string& tile_dir,
                         const PictureGeometry& geometry, const std::string& out_path) {
    Stopwatch clock;
    qInstallMessageHandler(quiet_messages);
    OffscreenArgs args;
    const QGuiApplication app(args.argc, args.argv); // outlives every picture and font below
    FileReplacement file(out_path, WriteFailureText::path_and_reason);
    const double start_ms = clock.lap_ms();
    const TileCatalogue tiles = load_tile_set(tile_dir);
    const SystemOverlays system = make_system_overlays();
    const double tiles_ms = clock.lap_ms();
    std::size_t bytes = 0;
    PictureTimes times;
    try {
        draw(
            [&](std::string_view piece) {
                file.write(piece);
                bytes += piece.size();
            },
            tiles, system, &times);
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        if (what.starts_with("Cannot ")) {
            throw;
        }
        throw std::runtime_error("Cannot write file \"" + out_path + "\". " + what);
    }
    const double picture_ms = clock.lap_ms();
    file.commit();
    const double commit_ms = clock.lap_ms();
    if (std::getenv("ZMAP_TIMING") != nullptr) {
        std::fprintf(stderr,
                     "zmap: render timing: qt %.1f ms, tiles %.1f ms, picture %.1f ms, "
                     "commit %.1f ms (%zu bytes, %d x %d); on %u threads together: compose "
                     "%.1f ms, pack %.1f ms, scale %.1f ms, compress %.1f ms, write %.1f ms; "
                     "held at most: bands %.1f MiB, texts %.1f MiB, encoder %.1f MiB\n",
                     start_ms, tiles_ms, picture_ms, commit_ms, bytes, geometry.width,
                     geometry.height, times.threads, times.compose_ms, times.pack_ms,
                     times.scale_ms, times.compress_ms, times.write_ms, mib(times.band_bytes),
                     mib(times.text_bytes), mib(times.encoder_bytes));
    }
}

} // namespace

void render_map_file(const MapDocument& map, const std::string& tile_dir, ViewSwitches switches,
                     const PictureGeometry& geometry, const std::string& out_path) {
    render_picture_file(
        [&](const PngAssembler::Sink& sink, const TileCatalogue& tiles,
            const SystemOverlays& system, PictureTimes* times) {
            write_map_picture(map, tiles, system, switches, geometry, sink, times);
        },
        tile_dir, geometry, out_path);
}

void render_parts_file(std::vector<PicturePart> parts, const std::string& tile_dir,
                       ViewSwitches switches, const PictureGeometry& geometry,
                       const std::string& out_path) {
    render_picture_file(
        [&](const PngAssembler::Sink& sink, const TileCatalogue& tiles,
            const SystemOverlays& system, PictureTimes* times) {
            write_parts_picture(std::move(parts), tiles, system, switches, geometry, sink, times);
        },
        tile_dir, geometry, out_path);
}

void render_marked_map_file(const MapDocument& map, const std::string& tile_dir,
                            const CellMarks& marks, const PictureGeometry& geometry,
                            const std::string& out_path) {
    render_picture_file(
        [&](const PngAssembler::Sink& sink, const TileCatalogue& tiles,
            const SystemOverlays& system, PictureTimes* times) {
            write_map_picture(map, tiles, system, ViewSwitches{}, geometry, sink, times, &marks);
        },
        tile_dir, geometry, out_path);
}
