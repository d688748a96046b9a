// Screenshots of editing on the label view, in Chinese and in English: the
// selection handles with a band being drawn, the right-button menu, the
// in-place editor open over a text, and the line tool between its clicks,
// to <build>/screenshots/label-edit-<handles|menu|editor|line>-<zh|en>.png.
#include "tests/design/screenshot_labels.h"
#include "common/text/wide_field.h"
#include "design/label_view.h"
#include "platform/elemiq/elemiq.h"
#include "platform/vocabra/vocabra.h"
#include "tests/support/screenshot.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

using namespace pellanor;

namespace {

// The view is owned here, while title and box are plain pointers into its label and are of use
// only as long as the view lives.
struct Scene {
    std::unique_ptr<CLabelView> view;
    CComponentManager* title = nullptr;
    CComponentManager* box = nullptr;
};

// Builds the same label for each picture, with texts in the wanted language. It returns with
// nothing selected and the frames drawn, so a picture starts from a known state.
Scene MakeScene(bool chinese)
{
    Scene scene;
    scene.view = std::make_unique<CLabelView>();
    CLabelView& view = *scene.view;
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(720, 560);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    view.PlaceLabel(720, 560);
    CLabelModel& label = view.Model();
    // Read after PlaceLabel, so the components are added with the scale of the placed label.
    const ViewScale scale = view.Scale();
    scene.title = label.AddText(6, 6, scale);
    SetText(label, scene.title, chinese ? QStringLiteral("品名：红富士苹果") : QStringLiteral("Apples, Fuji"));
    SetText(label, label.AddText(6, 16, scale), chinese ? QStringLiteral("规格：5 公斤") : QStringLiteral("Net 5 kg"));
    label.AddBarcode(6, 28, scale);
    scene.box = label.AddBox(44, 48, scale);
    // The second point is the opposite corner: from (44, 48) to (64, 62) the box is 20 mm wide and
    // 14 mm high.
    elemiq::QVZ_SetNextPoint(scene.box->Component(), 64, 62, 0);
    scene.box->MoveFinish();
    label.ClearSelection();
    view.WaitForFrames();
    return scene;
}

// Turns label millimetres into a viewport point. Fractions of a pixel are cut off: at 8 pixels per
// mm, 6.3 mm is 50.4 and gives 50.
QPoint At(CLabelView& view, float x, float y)
{
    return view.LabelOffset() + QPoint(int(x * view.PixelsPerMmX()), int(y * view.PixelsPerMmY()));
}

// A scroll area gets its mouse input through the viewport, so events go there. The argument button
// is the one that changed and buttons are those still down: a release passes an empty buttons, a
// move passes no button.
void Mouse(CLabelView& view, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, buttons, modifiers);
    QCoreApplication::sendEvent(view.viewport(), &event);
}

QImage Grab(CLabelView& view)
{
    view.WaitForFrames();
    QApplication::processEvents();
    return view.grab().toImage();
}

bool Shoot(const char* language, const QString& suffix)
{
    // Loaded before a scene is made, so the view and its menu are built in that language.
    Lang_LoadLanguage(QString::fromLatin1(language));
    const bool chinese = suffix == QStringLiteral("zh");
    bool ok = true;
    {
        // Two selected (the first in red) and a band that adds (Ctrl held)
        // being drawn over empty canvas.
        Scene scene = MakeScene(chinese);
        CLabelView& view = *scene.view;
        view.Model().SetSelection({ scene.title, scene.box });
        Mouse(view, QEvent::MouseButtonPress, At(view, 40, 20), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        Mouse(view, QEvent::MouseMove, At(view, 66, 40), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        // The save stands before "&& ok", so a picture is still written after an earlier one has
        // failed.
        ok = SaveScreenshot(Grab(view), QStringLiteral("label-edit-handles-") + suffix) && ok;
        // Released only after the picture is taken, because the release ends the band.
        Mouse(view, QEvent::MouseButtonRelease, At(view, 66, 40), Qt::LeftButton, Qt::NoButton);
    }
    {
        // The right-button menu, drawn where it opened.
        Scene scene = MakeScene(chinese);
        CLabelView& view = *scene.view;
        // The point lies inside the box, which spans 44 to 64 mm across and 48 to 62 mm down.
        const QPoint at = At(view, 50, 52);
        Mouse(view, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        Mouse(view, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
        QImage image = Grab(view);
        // The menu is a window of its own and is missing from the view's grab. It is painted in at
        // its screen position mapped back to the view; without a menu the run fails, but the
        // picture is still saved.
        if (QMenu* menu = view.ContextMenu()) {
            (void)QTest::qWaitForWindowExposed(menu);
            QPainter painter(&image);
            painter.drawImage(view.mapFromGlobal(menu->pos()), menu->grab().toImage());
            menu->close();
        } else {
            ok = false;
        }
        ok = SaveScreenshot(image, QStringLiteral("label-edit-menu-") + suffix) && ok;
    }
    {
        // The in-place editor over the selected title.
        Scene scene = MakeScene(chinese);
        CLabelView& view = *scene.view;
        view.SetDoubleClickWait(0);
        // The centre of the title's drawn rectangle hits the text whatever its width in either
        // language.
        const QPoint at = view.LabelOffset() + elemiq::QVZ_GetCrisisRect(scene.title->Component()).center();
        // Two plain clicks are sent, with no double-click event. The short wait after them runs
        // the event loop before the editor is checked.
        for (int i = 0; i < 2; ++i) {
            Mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            Mouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        }
        QTest::qWait(20);
        ok = view.TextEditorShown() && ok;
        ok = SaveScreenshot(Grab(view), QStringLiteral("label-edit-editor-") + suffix) && ok;
    }
    {
        // The line tool after its first click, the end following the pointer.
        Scene scene = MakeScene(chinese);
        CLabelView& view = *scene.view;
        view.SetLineTool();
        Mouse(view, QEvent::MouseButtonPress, At(view, 8, 66), Qt::LeftButton, Qt::LeftButton);
        Mouse(view, QEvent::MouseButtonRelease, At(view, 8, 66), Qt::LeftButton, Qt::NoButton);
        // The pointer moves with no button held and no second click follows, so the line is still
        // open when the picture is taken.
        Mouse(view, QEvent::MouseMove, At(view, 36, 72), Qt::NoButton, Qt::NoButton);
        ok = SaveScreenshot(Grab(view), QStringLiteral("label-edit-line-") + suffix) && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is made, since its constructor picks the platform. A platform chosen
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool ok = Shoot("Chinese", QStringLiteral("zh"));
    // Shoot comes first in the condition, so the English pictures are made even if the Chinese
    // ones failed.
    ok = Shoot("English", QStringLiteral("en")) && ok;
    return ok ? 0 : 1;
}
