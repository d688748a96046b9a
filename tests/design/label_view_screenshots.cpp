// Renders the label view with its rulers, once in Chinese and once in
// English: a label of texts, a barcode, shapes, a background picture and two
// laces, at the fitted size, at 0.5 and at 3.0 with the grid and the order
// numbers, to <build>/screenshots/label-view-<fit|zoom05|zoom3>-<zh|en>.png.
#include "tests/design/screenshot_labels.h"
#include "common/text/wide_field.h"
#include "design/label_view.h"
#include "design/ruler_view.h"
#include "platform/elemiq/elemiq.h"
#include "platform/vocabra/vocabra.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

#include <cstdio>

using namespace pellanor;

namespace {

// Encodes the picture in memory: the buffer writes the PNG straight into the byte array, and the
// bytes are then copied into a vector, the form SetPageImage is given.
std::vector<std::uint8_t> Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return { bytes.begin(), bytes.end() };
}

QImage BackgroundPicture()
{
    QImage image(400, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 400, 240);
    gradient.setColorAt(0, QColor(235, 245, 255));
    gradient.setColorAt(1, QColor(210, 230, 250));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(180, 205, 235), 6));
    // Each stroke climbs 240 pixels while it runs 240 to the right, so the first ones start left
    // of the picture. The one from x = -240 ends in the top-left corner, and the ones after it
    // fill the triangle that a start at 0 would leave bare.
    for (int x = -240; x < 400; x += 40)
        painter.drawLine(x, 240, x + 240, 0);
    return image;
}

QImage LacePicture(QColor color)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(6, 6, 28, 28));
    return image;
}

// The order matters here: the pictures are stored first because the page record takes its sizes
// from them, and the view gets the finished record before the components are added at its scale.
// The caller places the label beforehand, so that there is a scale to read.
void BuildLabel(CLabelView& view, bool chinese)
{
    CLabelModel& label = view.Model();
    label.SetPageImage(PAGE_IMAGE_BACKGROUND, Png(BackgroundPicture()));
    label.SetPageImage(PAGE_IMAGE_LEFT_LACE, Png(LacePicture(QColor(220, 80, 60))));
    label.SetPageImage(PAGE_IMAGE_RIGHT_LACE, Png(LacePicture(QColor(60, 140, 90))));
    PageAttribBlock page = label.PageAttrib();
    page.LabelSizeWidth = page.PageSizeWidth = 100;
    page.LabelSizeHeight = page.PageSizeHeight = 60;
    page.Radius = 2;
    page.HaveBackgroundImage = 1;
    page.BackgroundImageSize = static_cast<int>(label.PageImages()[PAGE_IMAGE_BACKGROUND].size());
    page.BkImageLeftMargin = page.BkImageRightMargin = 12;
    page.BkImageTopMargin = page.BkImageBottomMargin = 3;
    page.HaveLeftLace = page.HaveRightLace = 1;
    page.LeftLaceSize = static_cast<int>(label.PageImages()[PAGE_IMAGE_LEFT_LACE].size());
    page.RightLaceSize = static_cast<int>(label.PageImages()[PAGE_IMAGE_RIGHT_LACE].size());
    page.LeftLaceMargin = page.RightLaceMargin = 1;
    page.LeftLaceWidth = page.RightLaceWidth = 6;
    view.SetPageAttrib(page);

    const ViewScale scale = view.Scale();
    SetText(label, label.AddText(14, 5, scale),
        chinese ? QStringLiteral("品名：红富士苹果") : QStringLiteral("Apples, Fuji"));
    SetText(label, label.AddText(14, 14, scale),
        chinese ? QStringLiteral("产地：山东烟台  规格：5 公斤") : QStringLiteral("Origin: Yantai  Net 5 kg"));
    label.AddBarcode(14, 26, scale);
    label.AddBox(66, 26, scale);
    label.AddEllipse(78, 40, scale);
    label.AddLine(14, 52, scale);
    // Keeps selection marks out of the screenshot.
    label.ClearSelection();
}

// The three pointers do not own anything: the layout makes the views children of the widget, which
// deletes them when the window goes.
struct Window {
    QWidget widget;
    CRulerView* top;
    CRulerView* left;
    CLabelView* view;
};

// Lays out a two by two grid with an empty top-left corner. The rulers take 20 pixels each, which
// leaves the label view 880 x 620 of the 900 x 640 window.
void Build(Window& window)
{
    auto* layout = new QGridLayout(&window.widget);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    window.top = CRulerView::CreateObject(&window.widget);
    window.left = CRulerView::CreateObject(&window.widget);
    window.left->SetOrientation(1);
    window.top->setFixedHeight(20);
    window.left->setFixedWidth(20);
    window.view = CLabelView::CreateObject(&window.widget);
    window.view->setFrameShape(QFrame::NoFrame);
    layout->addWidget(window.top, 0, 1);
    layout->addWidget(window.left, 1, 0);
    layout->addWidget(window.view, 1, 1);
    // Connected before the label is first placed, so the rulers also get the scale and origin sent
    // by that placement.
    for (CRulerView* ruler : { window.top, window.left }) {
        QObject::connect(window.view, &CLabelView::RulerScaleChanged, ruler, &CRulerView::SetScale);
        QObject::connect(window.view, &CLabelView::RulerOriginChanged, ruler, &CRulerView::SetOrigin);
    }
    window.widget.resize(900, 640);
}

// Takes every shot in a window of its own, so zoom, grid and order numbers do not carry over. A
// failure is remembered in the result, but the remaining shots are still taken.
bool Shoot(const char* language, const char* suffix)
{
    Lang_LoadLanguage(QString::fromLatin1(language));
    const bool chinese = QString::fromLatin1(suffix) == "zh";
    struct Shot {
        const char* name;
        float zoom;
        bool grid;
        bool order;
    };
    const Shot shots[] = {
        { "fit", 1.0f, false, false },
        { "zoom05", 0.5f, false, false },
        { "zoom3", 3.0f, true, true },
    };
    bool ok = true;
    for (const Shot& shot : shots) {
        Window window;
        Build(window);
        window.widget.show();
        // The call stands left of && so that it runs even after an earlier failure.
        ok = QTest::qWaitForWindowExposed(&window.widget) && ok;
        CLabelView& view = *window.view;
        const QSize client = view.viewport()->size();
        view.PlaceLabel(client.width(), client.height());
        BuildLabel(view, chinese);
        // BuildLabel has changed the label to 100 x 60 mm, so the view goes back to its fitted
        // zoom and is placed again for the new proportions.
        view.OnFitWindow();
        view.PlaceLabel(client.width(), client.height());
        // The margin of 0.05 absorbs rounding in the repeated float steps: for 3.0 the second loop
        // ends as soon as the zoom reaches 2.95. For the fitted shot at 1.0 neither loop runs.
        while (view.Zoom() > shot.zoom + 0.05f)
            view.OnZoomOut();
        while (view.Zoom() < shot.zoom - 0.05f)
            view.OnZoomIn();
        if (shot.zoom != 1.0f) {
            // Keep the label's top-left corner in sight.
            view.SetScrollPosition(view.Origin() - QPoint(40, 30));
        }
        if (shot.grid)
            view.OnShowGrid();
        view.SetOrderModes(shot.order, false);
        // A pretended mouse position 30 mm across and 20 mm down the label, turned into view
        // pixels. Each ruler is given only the coordinate along its own direction.
        const QPoint mouse = view.LabelOffset() + QPoint(int(30 * view.PixelsPerMmX()), int(20 * view.PixelsPerMmY()));
        window.top->SetMarker(mouse.x(), 0);
        window.left->SetMarker(0, mouse.y());
        // The worker paints the frame, so grabbing has to wait for it; the events handled next let
        // the widgets repaint with it.
        ok = view.WaitForFrames() && ok;
        QApplication::processEvents();
        const QString path = QStringLiteral(SCREENSHOT_DIR "/label-view-%1-%2.png").arg(shot.name, suffix);
        ok = window.widget.grab().save(path) && ok;
        std::printf("%s\n", qPrintable(path));
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication reads the variable when it is constructed, so it must be set before that. A
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Saving a picture does not create missing directories.
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    bool ok = Shoot("Chinese", "zh");
    ok = Shoot("English", "en") && ok;
    return ok ? 0 : 1;
}
