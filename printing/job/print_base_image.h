#pragma once
// What a print run keeps of a label from one record to the next: the drawing
// of its background layers and of its first components in drawing order, up
// to the first one whose content may change between records. Each label's
// drawing starts from a copy of it and draws only the components after
// those, so the pixels are those of the label drawn whole. It is drawn again
// when the label no longer matches it: a change count of a kept component,
// the page record or pictures, the size or what the drawing asks.
// LabelModelPrintLabel fills and checks it; the print job keeps one per label
// for the whole run.
#include "common/records/page_attrib_block.h"
#include "model/label_model.h"
#include "printing/job/print_label.h"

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
    // What it was drawn for; endComponent is the number of components kept.
    PrintDrawRequest request {};
    // The engine's change count of each kept component when it was drawn.
    std::vector<std::uint64_t> revisions;
    // The page and its pictures the background was drawn from (with one).
    PageAttribBlock page {};
    PageImageList pictures {};
};

} // namespace pellanor
