/*
 * Turns source rows into averaged result rows by two weighted sums, first across, then down. The
 * constructor works out the column weights once; reduce_row only reads them, while accumulate and
 * finish_row change the running totals of the current result row. Division is left to finish_row,
 * so rounding happens once.
 */
#include "zmap/picture_scaler.h"

#include <algorithm>
#include <cassert>

// Source column x covers [x * width, (x + 1) * width) and result column c covers
// [c * source_width, (c + 1) * source_width) on a common axis; a weight is the length of their
// overlap, so the weights of a result column add up to source_width. Rows alike.
PictureScaler::PictureScaler(int source_width, int source_height, int width, int height)
    : m_source_width(source_width), m_source_height(source_height), m_width(width),
      m_height(height), m_acc(static_cast<std::size_t>(width) * 3),
      m_row_pixels(static_cast<std::size_t>(width) * 3) {
    assert(width >= 1 && height >= 1 && width <= source_width && height <= source_height);
    for (int c = 0; c < width; ++c) {
        const int64_t begin = int64_t{c} * source_width;
        const int64_t end = begin + source_width;
        const int first = static_cast<int>(begin / width);
        // The end is exclusive, hence the - 1. Scaling 5 columns to 2, result column 0 spans 0 to
        // 5 and takes source columns 0 to 2 with weights 2, 2 and 1.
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

void PictureScaler::accumulate(const uint32_t* sums, int64_t weight) {
    const auto w = static_cast<uint64_t>(weight);
    for (std::size_t i = 0; i < m_acc.size(); ++i)
        m_acc[i] += w * sums[i];
}

const uint8_t* PictureScaler::finish_row() {
    // Column weights add up to the source width and row weights to the source height, so the
    // product is the divisor; adding half of it rounds to nearest.
    const uint64_t total = uint64_t(m_source_width) * uint64_t(m_source_height);
    for (std::size_t i = 0; i < m_acc.size(); ++i) {
        m_row_pixels[i] = static_cast<uint8_t>((m_acc[i] + total / 2) / total);
        // Cleared at once, because add_row may put the rest of the same source row into the next
        // result row.
        m_acc[i] = 0;
    }
    ++m_row;
    return m_row_pixels.data();
}
