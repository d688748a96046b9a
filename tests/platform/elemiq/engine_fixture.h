#pragma once
// Shared helpers of the engine tests: components released at the end of each
// test, and label points given in frame coordinates.
#include "platform/elemiq/elemiq.h"

#include <QImage>
#include <QPointF>
#include <QTransform>

#include <gtest/gtest.h>

#include <vector>

namespace elemiq_test {

using namespace pellanor;
using namespace pellanor::elemiq;

constexpr float kScale = 8.0f; // pixels per mm in every hit test

class EngineTest : public ::testing::Test {
protected:
    ~EngineTest() override
    {
        for (ComponentHandle handle : created_)
            QVZ_ReleaseComponent(handle);
    }

    ComponentHandle Keep(ComponentHandle handle)
    {
        created_.push_back(handle);
        QVZ_SetScale(handle, kScale, kScale);
        return handle;
    }

    // A 10 x 5 mm box at (10, 10), centre (15, 12.5), turned by degrees.
    ComponentHandle MakeBox(double degrees = 0, float thickness = 0.5f)
    {
        const ComponentHandle box = Keep(QVZ_AddBox(nullptr, 0, 0));
        BoxAttribBlock record {};
        QVZ_GetBoxAttrib(box, &record);
        record.Common.Left = 10;
        record.Common.Top = 10;
        record.Common.Width = 10;
        record.Common.Height = 5;
        record.Common.Angle = static_cast<float>(qDegreesToRadians(degrees));
        record.Thickness = thickness;
        QVZ_SetBoxAttrib(box, record);
        return box;
    }

    // A line from (10, 10) to (30, 10), 0.5 mm thick, turned about its
    // middle (20, 10) by degrees.
    ComponentHandle MakeLine(double degrees = 0)
    {
        const ComponentHandle line = Keep(QVZ_AddLine(nullptr, 10, 10));
        LineAttribBlock record {};
        QVZ_GetLineAttrib(line, &record);
        record.Common.SecondX = 30;
        record.Common.SecondY = 10;
        record.Thickness = 0.5f;
        QVZ_SetLineAttrib(line, record);
        QVZ_SetComponentAngle(line, static_cast<float>(qDegreesToRadians(degrees)));
        return line;
    }

    ComponentHandle MakeText(const QString& content, int size = 20)
    {
        const ComponentHandle text = Keep(QVZ_AddText(nullptr, 10, 10));
        QVZ_SetFontSize(text, size);
        QVZ_SetContent(text, content);
        QVZ_Encode(text);
        return text;
    }

private:
    std::vector<ComponentHandle> created_;
};

// A point given in frame coordinates (mm from the centre along the frame,
// y down it) on the label, for a frame turned counter-clockwise by degrees.
inline QPointF OnLabel(QPointF centre, double degrees, QPointF local)
{
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(-degrees); // Qt turns clockwise as seen
    return transform.map(local);
}

inline QPoint Pixels(QPointF mm)
{
    return QPoint(qRound(mm.x() * kScale), qRound(mm.y() * kScale));
}

inline QImage WhiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

inline QRect InkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace elemiq_test
