#pragma once
// Pictures prepared for drawing by plain copies. A picture whose pixels are all fully opaque or
// fully transparent, drawn with blending, replaces the pixels under its opaque ones and leaves
// the rest unchanged; copying its opaque runs gives exactly the same pixels, much faster. Only
// a picture with partially transparent pixels really blends.

#include <QImage>
#include <QPoint>
#include <QSize>

#include <vector>

// The pixels of a 32-bit image being drawn into (Format_RGB32 or Format_ARGB32_Premultiplied,
// in which an opaque pixel is the same word).
struct PixelTarget {
    uchar* bits = nullptr;
    qsizetype stride = 0;
    int width = 0;
    int height = 0;

    QRgb* row(int y) const { return reinterpret_cast<QRgb*>(bits + y * stride); }
};

// Takes the pixels of `image`, detaching it first so that no copy sharing them sees the drawing.
PixelTarget pixel_target(QImage& image);

// One row segment of fully opaque pixels.
struct OpaqueRun {
    int y;
    int x;
    int length;
};

struct PicturePlan {
    qint64 key = 0;           // QImage::cacheKey() of the picture planned; 0 before the first plan
    bool blends = false;      // has partially transparent pixels: no runs
    bool covers_cell = false; // exactly one cell in size and fully opaque
    QSize size;
    QImage pixels; // the picture, premultiplied
    std::vector<OpaqueRun> runs;

    // Drawn at a cell's top-left, stays within that cell.
    bool confined_to_cell() const;
};

// Plans `picture` again when it is not the one `plan` was made from; returns `plan`.
const PicturePlan& plan_for(PicturePlan& plan, const QImage& picture);

// Copies the opaque runs of a picture that does not blend with its top-left at `at`, clipped.
void copy_runs(const PixelTarget& target, QPoint at, const PicturePlan& plan);

// Copies the rows [x0, x1) of the opaque 32-bit image `source` placed with its top-left at
// `at`, clipped to the target.
void copy_span(const PixelTarget& target, QPoint at, const QImage& source, int x0, int x1);
