/*
 * Splits a picture into runs of opaque pixels once, then draws it by copying those runs straight
 * into the target's memory. plan_for refreshes a plan kept by the caller when the picture's key
 * differs, and copy_runs draws from the plan with clipping. copy_span needs no plan and copies a
 * band of columns from an image that is opaque throughout. Both copies write through a
 * PixelTarget, which pixel_target must take from the image beforehand.
 */
#include "view/picture_plan.h"

#include "model/grid_geometry.h"

#include <algorithm>
#include <cstring>

// The target only borrows the image's memory. Take it again once the image has been copied or
// replaced, or the writes would reach a shared or released buffer.
PixelTarget pixel_target(QImage& image) {
    PixelTarget target;
    target.bits = image.bits(); // detaches a shared image
    target.stride = image.bytesPerLine();
    target.width = image.width();
    target.height = image.height();
    return target;
}

bool PicturePlan::confined_to_cell() const {
    return size.width() <= kCellPixels && size.height() <= kCellPixels;
}

namespace {

// The key is that of the picture passed in, not of the converted copy, because plan_for compares
// it with the caller's picture. A null picture gives a plan without runs.
PicturePlan plan_picture(const QImage& picture) {
    PicturePlan plan;
    plan.key = picture.cacheKey();
    plan.size = picture.size();
    if (picture.isNull()) {
        return plan;
    }
    plan.pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = plan.pixels.width();
    qsizetype opaque = 0;
    for (int y = 0; y < plan.pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(plan.pixels.constScanLine(y));
        for (int x = 0; x < width;) {
            const int alpha = qAlpha(row[x]);
            if (alpha == 0) {
                ++x;
                continue;
            }
            // One partly transparent pixel settles the matter for the whole picture: runs found so
            // far are dropped, and covers_cell stays false.
            if (alpha != 255) {
                plan.blends = true;
                plan.runs.clear();
                return plan;
            }
            // Alphas 0, 255, 255, 0, 255 in a row give two runs: x 1 with length 2, and x 4 with
            // length 1.
            const int start = x;
            while (x < width && qAlpha(row[x]) == 255) {
                ++x;
            }
            plan.runs.push_back({y, start, x - start});
            opaque += x - start;
        }
    }
    // Size alone is not enough: all 52 x 52 = 2704 pixels must have been counted as opaque.
    plan.covers_cell = plan.size == QSize(kCellPixels, kCellPixels) &&
                       opaque == qsizetype{kCellPixels} * kCellPixels;
    return plan;
}

} // namespace

const PicturePlan& plan_for(PicturePlan& plan, const QImage& picture) {
    // cacheKey() changes whenever the picture's pixels may have changed.
    if (plan.key == 0 || plan.key != picture.cacheKey()) {
        plan = plan_picture(picture);
    }
    return plan;
}

void copy_runs(const PixelTarget& target, QPoint at, const PicturePlan& plan) {
    if (at.x() >= target.width || at.y() >= target.height || at.x() + plan.size.width() <= 0 ||
        at.y() + plan.size.height() <= 0) {
        return;
    }
    // When the whole picture lies within the target, no run needs clipping and the tests below are
    // skipped.
    const bool inside = at.x() >= 0 && at.y() >= 0 && at.x() + plan.size.width() <= target.width &&
                        at.y() + plan.size.height() <= target.height;
    const uchar* source = plan.pixels.constBits();
    const qsizetype source_stride = plan.pixels.bytesPerLine();
    for (const OpaqueRun& run : plan.runs) {
        const auto* from = reinterpret_cast<const QRgb*>(source + run.y * source_stride) + run.x;
        if (inside) {
            QRgb* to = target.row(at.y() + run.y) + at.x() + run.x;
            if (run.length == 1) {
                *to = *from; // the overlays are mostly single pixels
            } else {
                std::memcpy(to, from, static_cast<std::size_t>(run.length) * sizeof(QRgb));
            }
            continue;
        }
        const int y = at.y() + run.y;
        if (y < 0) {
            continue;
        }
        // Runs are stored from top to bottom, so all later ones lie below the edge too.
        if (y >= target.height) {
            break;
        }
        // Clipped in target columns, then shifted back for the source. With at.x -5 and a run at x
        // 3 of length 10, x0 is 0 and x1 is 8, so the copy skips 0 + 5 - 3 = 2 source pixels and
        // takes 8.
        const int x0 = std::max(at.x() + run.x, 0);
        const int x1 = std::min(at.x() + run.x + run.length, target.width);
        if (x0 < x1) {
            std::memcpy(target.row(y) + x0, from + (x0 - at.x() - run.x),
                        static_cast<std::size_t>(x1 - x0) * sizeof(QRgb));
        }
    }
}

// x0 and x1 are columns of the source and are clipped against the target only, so the caller must
// keep them within the source's width. With at.x -20, the span 0 to 52 shrinks to 20 to 52.
void copy_span(const PixelTarget& target, QPoint at, const QImage& source, int x0, int x1) {
    x0 = std::max(x0, -at.x());
    x1 = std::min(x1, target.width - at.x());
    const int y0 = std::max(0, -at.y());
    const int y1 = std::min(source.height(), target.height - at.y());
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    const uchar* bits = source.constBits();
    const qsizetype stride = source.bytesPerLine();
    const auto bytes = static_cast<std::size_t>(x1 - x0) * sizeof(QRgb);
    if (bytes == kCellPixels * sizeof(QRgb)) { // a whole cell: a fixed size the compiler inlines
        for (int y = y0; y < y1; ++y) {
            std::memcpy(target.row(at.y() + y) + at.x() + x0,
                        reinterpret_cast<const QRgb*>(bits + y * stride) + x0,
                        kCellPixels * sizeof(QRgb));
        }
        return;
    }
    for (int y = y0; y < y1; ++y) {
        std::memcpy(target.row(at.y() + y) + at.x() + x0,
                    reinterpret_cast<const QRgb*>(bits + y * stride) + x0, bytes);
    }
}
