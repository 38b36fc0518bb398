#pragma once
// Smooth downscaling of a picture by area averaging, fed row by row from the top: each pixel of
// the result is the mean of the source area it covers, fractions of pixels weighed by the part
// covered, in exact integer arithmetic. Since nothing depends on how the source rows are
// grouped, scaling a picture band by band gives the same pixels as scaling it in one step.

#include <algorithm>
#include <cstdint>
#include <vector>

class PictureScaler {
public:
    // Source and result sizes in pixels; the result is no larger than the source either way.
    PictureScaler(int source_width, int source_height, int width, int height);

    int width() const { return m_width; }

    // The horizontal step, for any thread: one source row of R, G, B bytes into width() * 3
    // column sums.
    void reduce_row(const uint8_t* rgb, uint32_t* sums) const;

    // The vertical step, strictly in order from the top: adds the sums of the next source row.
    // `take_row(rgb)` receives every result row this completes, width() * 3 bytes, in order.
    template <typename Take> void add_row(const uint32_t* sums, Take&& take_row) {
        const int64_t top = int64_t{m_source_row} * m_height;
        const int64_t bottom = top + m_height;
        const int64_t row_end = int64_t{m_row + 1} * m_source_height;
        accumulate(sums, std::min(bottom, row_end) - std::max(top, row_end - m_source_height));
        if (bottom >= row_end) {
            take_row(finish_row());
            if (bottom > row_end)
                accumulate(sums, bottom - row_end);
        }
        ++m_source_row;
    }

private:
    struct Span {
        int first;      // first source column
        int count;      // source columns covered, first one included
        std::size_t at; // their weights in m_weights
    };

    void accumulate(const uint32_t* sums, int64_t weight);
    const uint8_t* finish_row();

    int m_source_width;
    int m_source_height;
    int m_width;
    int m_height;
    std::vector<Span> m_spans;
    std::vector<uint32_t> m_weights;
    std::vector<uint64_t> m_acc;
    std::vector<uint8_t> m_row_pixels;
    int m_source_row = 0;
    int m_row = 0;
};
