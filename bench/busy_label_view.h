#pragma once
// A label view of the design benchmarks: 1280 x 800 pixels, the label fitted,
// filled with texts, barcodes, boxes and ellipses in a 12 x 12 grid, nothing
// selected, its first frame shown.
#include "design/label_view.h"

#include <memory>

namespace pellanor::bench {

inline std::unique_ptr<CLabelView> MakeBusyLabelView(int components)
{
    auto view = std::make_unique<CLabelView>();
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    view->resize(1280, 800);
    view->show();
    view->PlaceLabel(1280, 800);
    CLabelModel& label = view->Model();
    const ViewScale scale { view->PixelsPerMmX(), view->PixelsPerMmY() };
    {
        const CLabelModel::ChangeBatch batch(label);
        for (int i = 0; i < components; ++i) {
            const float x = float(i % 12) * 6, y = float(i / 12 % 12) * 6;
            switch (i % 4) {
            case 0: label.AddText(x, y, scale); break;
            case 1: label.AddBarcode(x, y, scale); break;
            case 2: label.AddBox(x, y, scale); break;
            default: label.AddEllipse(x, y, scale); break;
            }
        }
        label.ClearSelection();
    }
    view->WaitForFrames();
    return view;
}

} // namespace pellanor::bench
