#pragma once
// Smooth downscaling of a picture by area averaging: each pixel of the result is the mean of
// the source area it covers, fractions of pixels weighed by the part covered, in exact integer
// arithmetic. The source is taken in strips of rows, each scaled on any thread; a result row
// that two strips share is finished when their parts are joined in order. Since nothing depends
// on how the source rows are grouped, scaling strip by strip gives the same pixels as scaling
// the whole picture in one step.

#include <cstdint>
#include <vector>

// A result row that a strip covers only in part: its sums so far.
struct PartialRow {
    int row = -1;           // -1: none
    bool ends_here = false; // the strip holds the row's last source rows
    std::vector<uint64_t> sums;
};

// What one strip of source rows gives.
struct ScaledStrip {
    PartialRow head;           // the first row touched, when it began in an earlier strip
    std::vector<uint8_t> rows; // the rows begun and finished here: R, G, B bytes, each row
                               // after one free byte (the PNG row layout)
    PartialRow tail;           // the last row touched, when it goes on into a later strip
};

// A piece of a source row: `width` pixels of R, G, B bytes and their running sums, entry
// 3 * x + channel holding the sum of that channel over the piece's pixels [0, x).
struct RowPiece {
    const uint8_t* rgb;
    const uint32_t* sums;
};

class PictureScaler {
public:
    // Source and result sizes in pixels; the result is no larger than the source either way.
    PictureScaler(int source_width, int source_height, int width, int height);

    int width() const { return m_width; }

    // One source row of R, G, B bytes into width() * 3 column sums.
    void reduce_row(const uint8_t* rgb, uint32_t* sums) const;

    // The same column sums for the source row that `pieces`, each `piece_width` pixels, make
    // side by side: the pixels a result column covers whole are taken from the running sums,
    // only the two it covers in part are visited.
    void reduce_pieces(const RowPiece* pieces, int piece_width, uint32_t* sums) const;

    // The result rows that source rows [first, first + count) touch, from their column sums
    // (`count` rows of width() * 3). For any thread.
    ScaledStrip scale_strip(int first, int count, const uint32_t* sums) const;

    // Joins the strips in order from the top: appends to `rows` every result row that `strip`
    // finishes, in ScaledStrip's row layout.
    class Joiner {
    public:
        explicit Joiner(const PictureScaler& scaler) : m_scaler(scaler) {}
        void join(ScaledStrip& strip, std::vector<uint8_t>& rows);

    private:
        const PictureScaler& m_scaler;
        PartialRow m_carry;
    };

private:
    struct Span {
        int first;      // first source column
        int count;      // source columns covered, first one included
        std::size_t at; // their weights in m_weights
    };

    void finish(const std::vector<uint64_t>& sums, std::vector<uint8_t>& rows) const;

    int m_source_width;
    int m_source_height;
    int m_width;
    int m_height;
    std::vector<Span> m_spans;
    std::vector<uint32_t> m_weights;
};
