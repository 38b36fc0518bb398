/*
 * Shrinks an RGB picture in two passes, columns then rows, keeping weighted integer sums until one
 * final division. The constructor lays out the source columns behind each result column;
 * reduce_row or reduce_pieces turns a source row into column sums, and scale_strip adds these up
 * by row weight. Rows cut by a strip's edge stay as sums for Joiner, which has to be given the
 * strips from top to bottom.
 */
#include "raster/picture_scaler.h"

#include <algorithm>
#include <cassert>

// Source column x covers [x * width, (x + 1) * width) and result column c covers
// [c * source_width, (c + 1) * source_width) on a common axis; a weight is the length of their
// overlap, so the weights of a result column add up to source_width. Rows alike.
PictureScaler::PictureScaler(int source_width, int source_height, int width, int height)
    : m_source_width(source_width), m_source_height(source_height), m_width(width),
      m_height(height) {
    assert(width >= 1 && height >= 1 && width <= source_width && height <= source_height);
    for (int c = 0; c < width; ++c) {
        const int64_t begin = int64_t{c} * source_width;
        const int64_t end = begin + source_width;
        const int first = static_cast<int>(begin / width);
        // The end is exclusive, hence the - 1: a column that merely touches it would join with
        // weight 0. For 5 columns into 2, result column 0 covers [0, 5), giving columns 0 to 2 the
        // weights 2, 2, 1; column 1 gives columns 2 to 4 the weights 1, 2, 2.
        const int last = static_cast<int>((end - 1) / width);
        m_spans.push_back({first, last - first + 1, m_weights.size()});
        for (int x = first; x <= last; ++x) {
            const int64_t from = std::max(begin, int64_t{x} * width);
            const int64_t to = std::min(end, int64_t{x + 1} * width);
            m_weights.push_back(static_cast<uint32_t>(to - from));
        }
    }
}

void PictureScaler::reduce_row(const uint8_t* rgb, uint32_t* sums) const {
    for (const Span& span : m_spans) {
        // A sum reaches at most 255 * source_width, which 32 bits hold up to 16,843,009 source
        // columns.
        uint32_t r = 0, g = 0, b = 0;
        const uint8_t* pixel = rgb + static_cast<std::size_t>(span.first) * 3;
        const uint32_t* weight = m_weights.data() + span.at;
        for (int i = 0; i < span.count; ++i, pixel += 3) {
            r += weight[i] * pixel[0];
            g += weight[i] * pixel[1];
            b += weight[i] * pixel[2];
        }
        *sums++ = r;
        *sums++ = g;
        *sums++ = b;
    }
}

void PictureScaler::reduce_pieces(const RowPiece* pieces, int piece_width, uint32_t* sums) const {
    // The piece holding pixel x, found onwards from the last one: the spans move rightwards.
    int piece = 0;
    int piece_start = 0;
    const auto seek = [&](int x) {
        while (x >= piece_start + piece_width) {
            ++piece;
            piece_start += piece_width;
        }
    };
    const auto pixel = [&](int x) {
        seek(x);
        return pieces[piece].rgb + std::size_t(x - piece_start) * 3;
    };
    for (const Span& span : m_spans) {
        const uint32_t* weight = m_weights.data() + span.at;
        const int last = span.first + span.count - 1;
        seek(span.first);
        // A span of one pixel is kept out, as its single weight would be counted at both ends; it
        // occurs only when both widths are equal.
        if (span.count > 1 && last < piece_start + piece_width) {
            // The usual case: the whole span in one piece.
            const uint8_t* rgb = pieces[piece].rgb;
            // Since entry x excludes pixel x, run[z] - run[a + 3] sums the pixels strictly between
            // the ends, and is 0 for a span of two.
            const uint32_t* run = pieces[piece].sums;
            const int a = (span.first - piece_start) * 3;
            const int z = (last - piece_start) * 3;
            const uint32_t w0 = weight[0];
            const uint32_t w1 = weight[span.count - 1];
            const auto inner = static_cast<uint32_t>(m_width);
            *sums++ = w0 * rgb[a] + w1 * rgb[z] + inner * (run[z] - run[a + 3]);
            *sums++ = w0 * rgb[a + 1] + w1 * rgb[z + 1] + inner * (run[z + 1] - run[a + 4]);
            *sums++ = w0 * rgb[a + 2] + w1 * rgb[z + 2] + inner * (run[z + 2] - run[a + 5]);
            continue;
        }
        const uint8_t* p = pixel(span.first);
        uint32_t r = weight[0] * p[0], g = weight[0] * p[1], b = weight[0] * p[2];
        if (span.count > 1) {
            // Pixels between the two ends lie wholly inside the result column: weight m_width.
            uint32_t ir = 0, ig = 0, ib = 0;
            for (int x = span.first + 1; x < last;) {
                seek(x);
                const int from = (x - piece_start) * 3;
                // Exclusive, and possibly equal to piece_width, so the running sums need one entry
                // past the last pixel. With pieces of 4 and a span of pixels 2 to 9, the rounds
                // take pixel 3, pixels 4 to 7, then pixel 8.
                const int to = std::min(last - piece_start, piece_width);
                const uint32_t* run = pieces[piece].sums;
                ir += run[to * 3] - run[from];
                ig += run[to * 3 + 1] - run[from + 1];
                ib += run[to * 3 + 2] - run[from + 2];
                x = piece_start + to;
            }
            const uint32_t w = weight[span.count - 1];
            const auto inner = static_cast<uint32_t>(m_width);
            p = pixel(last);
            r += w * p[0] + inner * ir;
            g += w * p[1] + inner * ig;
            b += w * p[2] + inner * ib;
        }
        *sums++ = r;
        *sums++ = g;
        *sums++ = b;
    }
}

// Appends the row of `sums` divided by the weight of a whole result pixel, rounded.
void PictureScaler::finish(const std::vector<uint64_t>& sums, std::vector<uint8_t>& rows) const {
    // Column weights add up to source_width and row weights to source_height. Adding half the
    // total rounds to nearest: with a total of 6, a sum of 1000 gives 1003 / 6 = 167.
    const uint64_t total = uint64_t(m_source_width) * uint64_t(m_source_height);
    std::size_t at = rows.size();
    rows.resize(at + 1 + sums.size());
    rows[at++] = 0;
    for (const uint64_t sum : sums) {
        rows[at++] = static_cast<uint8_t>((sum + total / 2) / total);
    }
}

ScaledStrip PictureScaler::scale_strip(int first, int count, const uint32_t* sums) const {
    const std::size_t row_sums = std::size_t(m_width) * 3;
    ScaledStrip strip;
    std::vector<uint64_t> acc(row_sums, 0);
    const auto add = [&](const uint32_t* source, int64_t weight) {
        const auto w = static_cast<uint64_t>(weight);
        for (std::size_t i = 0; i < row_sums; ++i) {
            acc[i] += w * source[i];
        }
    };
    // Source row y covers [y * height, (y + 1) * height), result row r [r * source_height,
    // (r + 1) * source_height); a source row touches at most two result rows.
    int row = static_cast<int>(int64_t{first} * m_height / m_source_height);
    // With 5 source rows into 2, a strip from source row 2 starts at 4, inside result row 0, which
    // covers [0, 5).
    bool begun_before = int64_t{row} * m_source_height < int64_t{first} * m_height;
    const auto done = [&](bool ends_here) {
        // Tested first, because a strip lying inside one result row neither begins nor ends it and
        // must still give a head.
        if (begun_before) {
            strip.head = PartialRow{row, ends_here, acc};
        } else if (ends_here) {
            finish(acc, strip.rows);
        } else {
            strip.tail = PartialRow{row, false, acc};
        }
        std::fill(acc.begin(), acc.end(), 0);
    };
    for (int y = first; y < first + count; ++y, sums += row_sums) {
        const int64_t top = int64_t{y} * m_height;
        const int64_t bottom = top + m_height;
        const int64_t row_end = int64_t{row + 1} * m_source_height;
        add(sums, std::min(bottom, row_end) - top);
        if (bottom >= row_end) {
            // Uses row and begun_before, so both change only afterwards. In the example, source
            // row 2 covers [4, 6): weight 1 completes row 0 and the other 1 opens row 1.
            done(true);
            ++row;
            begun_before = false;
            if (bottom > row_end) {
                add(sums, bottom - row_end);
            }
        }
    }
    if (int64_t{row} * m_source_height < int64_t{first + count} * m_height) {
        done(false); // touched, not finished
    }
    return strip;
}

void PictureScaler::Joiner::join(ScaledStrip& strip, std::vector<uint8_t>& rows) {
    // The head goes first: its row lies above the strip's own rows, and it must release the carry
    // before the tail can take it.
    if (strip.head.row >= 0) {
        assert(m_carry.row == strip.head.row);
        for (std::size_t i = 0; i < m_carry.sums.size(); ++i) {
            m_carry.sums[i] += strip.head.sums[i];
        }
        if (strip.head.ends_here) {
            m_scaler.finish(m_carry.sums, rows);
            m_carry = PartialRow{};
        }
    }
    rows.insert(rows.end(), strip.rows.begin(), strip.rows.end());
    if (strip.tail.row >= 0) {
        assert(m_carry.row < 0);
        m_carry = std::move(strip.tail);
    }
}
