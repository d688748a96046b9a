/*
 * Gives each test a fresh view with a placed label, fills it with components at millimetre places
 * and plays mouse and key input into it. The makers finish a component and then clear the
 * selection, so a test selects for itself. Mouse input goes to the viewport at points that At can
 * work out from millimetres, while keys go to the view.
 */
#include "editing_test_support.h"

#include "design_test_support.h"
#include "model/component_factory.h"
#include "tests/model/model_test_support.h"

#include <QMouseEvent>

#include <cmath>

using namespace pellanor;

namespace design_test {

void EditingTest::SetUp()
{
    g_DefaultFontSize = 0.0f;
    // Set before the view is made and removed in TearDown after it is destroyed, so the view never
    // outlives the services it calls.
    SetDesignServices(&services);
    savedHooks = LabelHooks();
    LabelHooks().editAttrib = nullptr;
    view = MakeView();
    view->PlaceLabel(800, 600);
    view->WaitForFrames();
}

void EditingTest::TearDown()
{
    view.reset();
    LabelHooks() = savedHooks;
    SetDesignServices(nullptr);
    // Font commands change this process-wide size, which would otherwise carry over into later
    // tests.
    g_DefaultFontSize = 0.0f;
}

QPoint EditingTest::At(float xMm, float yMm) const
{
    // Rounds to the nearest pixel: at 8 pixels per mm, 6.2 mm is 49.6 and gives 50.
    return view->LabelOffset()
        + QPoint(static_cast<int>(std::lround(xMm * view->PixelsPerMmX())),
            static_cast<int>(std::lround(yMm * view->PixelsPerMmY())));
}

CComponentManager* EditingTest::Box(float x, float y, float w, float h, ComponentKind kind)
{
    CComponentManager* m = kind == KIND_ELLIPSE ? view->Model().AddEllipse(x, y, view->Scale())
                                                : view->Model().AddBox(x, y, view->Scale());
    elemiq::QVZ_SetNextPoint(m->Component(), x + w, y + h, 0);
    m->MoveFinish();
    view->Model().ClearSelection();
    return m;
}

CComponentManager* EditingTest::Line(float x1, float y1, float x2, float y2)
{
    CComponentManager* m = view->Model().AddLine(x1, y1, view->Scale());
    elemiq::QVZ_SetNextPoint(m->Component(), x2, y2, 0);
    m->MoveFinish();
    view->Model().ClearSelection();
    return m;
}

CComponentManager* EditingTest::Text(float x, float y, const QString& content)
{
    CComponentManager* m = view->Model().AddText(x, y, view->Scale());
    // The order matters: the source is set, UpdateContent applies it to the component, and
    // PullAttrib then refreshes the record.
    model_test::SetSources(m, { model_test::ScreenSource(content) });
    view->Model().UpdateContent(m);
    m->PullAttrib();
    view->Model().ClearSelection();
    return m;
}

std::vector<int> EditingTest::SelectionIndexes() const
{
    std::vector<int> indexes;
    // The indexes come in selection order and are not sorted.
    for (CComponentManager* m : view->Model().Selection())
        indexes.push_back(view->Model().IndexOf(view->Model().IdOf(m)));
    return indexes;
}

QPointF EditingTest::TopLeft(CComponentManager* m) const
{
    return elemiq::QVZ_GetCrisisRectMm(m->Component()).topLeft();
}

void EditingTest::Click(QPoint client, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseMove(view->viewport(), client);
    QTest::mousePress(view->viewport(), Qt::LeftButton, modifiers, client);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, modifiers, client);
}

void EditingTest::Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers, int steps)
{
    QTest::mouseMove(view->viewport(), from);
    QTest::mousePress(view->viewport(), Qt::LeftButton, modifiers, from);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the end point: 100
        // pixels in 4 steps give 25, 50, 75 and 100.
        const QPoint at = from + (to - from) * i / steps;
        // Built by hand because QTest::mouseMove takes no modifiers and no held button, and a drag
        // needs both.
        QMouseEvent move(
            QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(view->viewport(), &move);
    }
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, modifiers, to);
}

void EditingTest::DoubleClick(QPoint client)
{
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, client);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, client);
    // The double-click event takes the place of the second press, as Qt delivers it, so only a
    // release follows.
    QMouseEvent dbl(
        QEvent::MouseButtonDblClick, client, view->viewport()->mapToGlobal(client), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &dbl);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, client);
}

void EditingTest::Key(int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(view.get(), static_cast<Qt::Key>(key), modifiers);
}

} // namespace design_test
