#pragma once
// What a print run keeps of a label from one record to the next: the drawing
// of its background layers and of its components whose content cannot change
// between records, as far as drawing them first keeps every pixel: the fixed
// components before the first changing one in drawing order, and later fixed
// ones that lie under no component drawn for each label (by the engine's
// drawing extents). Each label's drawing starts from a copy of it and draws
// only the other components, in drawing order, so the pixels are those of the
// label drawn whole. It is drawn again when the label no longer matches it:
// a change count of a kept component, which components it holds, the page
// record or pictures, the size or the resolution.
// LabelModelPrintLabel fills and checks it; the print job keeps one per label
// for the whole run.
#include "common/records/page_attrib_block.h"
#include "model/label_model.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace pellanor {

struct PrintBaseImage {
    QImage image; // null: nothing kept yet
    // Where the image is not white, row by row (short white gaps taken
    // along): each label's copy is a white image with these copied in,
    // which costs less than copying the whole image.
    struct Span {
        int row = 0;
        int left = 0;
        int width = 0;
    };
    std::vector<Span> inked;
    // What it was drawn for.
    int dotsPerMm = 0;
    bool withBackground = false;
    // The components drawn into it, in drawing order, and the engine's change
    // count of each when it was drawn.
    std::vector<int> components;
    std::vector<std::uint64_t> revisions;
    // The page and its pictures the background was drawn from (with one).
    PageAttribBlock page {};
    PageImageList pictures {};
};

} // namespace pellanor
