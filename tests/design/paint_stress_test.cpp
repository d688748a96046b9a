// The paint worker against a label that keeps changing: requests during a
// render are never lost, and a view closed or given another label while
// its worker draws neither crashes nor shows the old label.
#include "design_test_support.h"

#include "platform/elemiq/elemiq.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace pellanor;
using design_test::MakeView;

namespace {

void Fill(CLabelModel& label, int count)
{
    const CLabelModel::ChangeBatch batch(label);
    for (int i = 0; i < count; ++i) {
        const float x = float(i % 10) * 7, y = float(i / 10 % 10) * 7;
        switch (i % 4) {
        case 0: label.AddText(x, y); break;
        case 1: label.AddBarcode(x, y); break;
        case 2: label.AddBox(x, y); break;
        default: label.AddEllipse(x, y); break;
        }
    }
    label.ClearSelection();
}

TEST(PaintStress, LastFrameShowsTheFinalLabel)
{
    auto view = MakeView();
    view->PlaceLabel(800, 600);
    CLabelModel& label = view->Model();
    Fill(label, 60);
    QRandomGenerator random(7);
    for (int step = 0; step < 300; ++step) {
        const int count = label.ComponentCount();
        CComponentManager* m = label.Component(random.bounded(count));
        switch (random.bounded(4)) {
        case 0:
            elemiq::QVZ_MoveTo(m->Component(), float(random.bounded(60)), float(random.bounded(60)));
            label.ComponentEdited(m);
            break;
        case 1: label.DeleteManager(m); break;
        case 2: label.AddBox(float(random.bounded(60)), float(random.bounded(60))); break;
        default: view->SetScrollPosition(view->ScrollPosition() + QPoint(random.bounded(3) - 1, 0)); break;
        }
        if (step % 7 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(view->WaitForFrames());
    EXPECT_EQ(view->Frame(), view->renderFrameSync());
}

TEST(PaintStress, ViewClosedWhileItsWorkerDraws)
{
    for (int round = 0; round < 20; ++round) {
        auto view = MakeView();
        view->PlaceLabel(800, 600);
        Fill(view->Model(), 150);
        view->RequestRender();
        // Let the queued start reach the worker, then close at once.
        QCoreApplication::processEvents();
        view.reset();
    }
}

TEST(PaintStress, LabelSwappedWhileItsWorkerDraws)
{
    auto view = MakeView();
    view->PlaceLabel(800, 600);
    for (int round = 0; round < 20; ++round) {
        Fill(view->Model(), 100);
        view->RequestRender();
        QCoreApplication::processEvents();
        auto next = std::make_unique<CLabelModel>();
        Fill(*next, round % 5);
        // The old label goes away while its components may be drawn.
        view->TakeModel(std::move(next)).reset();
    }
    ASSERT_TRUE(view->WaitForFrames());
    EXPECT_EQ(view->Model().ComponentCount(), 19 % 5);
    EXPECT_EQ(view->Frame(), view->renderFrameSync());
}

} // namespace
