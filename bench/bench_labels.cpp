#include "bench/bench_labels.h"

#include "model/managers.h"

#include <QBuffer>
#include <QImage>

namespace pellanor_bench {

using namespace pellanor;

void FillLabel(CLabelModel& label, int componentCount)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    for (int i = 0; i < componentCount; ++i) {
        const float x = float(i % 20) * 3.0f;
        const float y = float(i / 20 % 25) * 3.0f;
        switch (i % 6) {
        case 0: label.AddText(x, y)->SetName(QStringLiteral("T%1").arg(i)); break;
        case 1: label.AddBarcode(x, y); break;
        case 2: label.AddLine(x, y); break;
        case 3: label.AddBox(x, y); break;
        case 4: label.AddEllipse(x, y); break;
        default: {
            auto* picture = static_cast<CPictureManager*>(label.AddPicture(x, y));
            picture->SetImage({ png.begin(), png.end() });
            picture->PushAttrib();
        }
        }
    }
    label.ClearSelection();
}

} // namespace pellanor_bench
