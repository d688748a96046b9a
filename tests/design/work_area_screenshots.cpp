// The work area in a document window, once in Chinese and once in English:
// a two-part label (upper and lower part, the lower one current, its rulers,
// a connected printer in the printer line, the bottom strip) and a new empty
// work area, to <build>/screenshots/work-area-<two-part|empty>-<zh|en>.png.
#include "tests/design/screenshot_labels.h"
#include "common/text/wide_field.h"
#include "design/label_view.h"
#include "design/ruler_view.h"
#include "design/work_area_view.h"
#include "platform/vocabra/vocabra.h"
#include "portlinq/portlinq.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

using namespace pellanor;

namespace {

// Fills one part with texts in the chosen language and some shapes. The scale comes from the view,
// so the view must already have its page; the batch lives until the function returns and so takes
// in the final clearing of the selection as well.
void FillPart(CLabelView& view, bool chinese, bool upper)
{
    CLabelModel& label = view.Model();
    const ViewScale scale = view.Scale();
    const CLabelModel::ChangeBatch batch(label);
    if (upper) {
        SetText(label, label.AddText(6, 6, scale),
            chinese ? QStringLiteral("收件人：张三") : QStringLiteral("To: J. Smith"));
        SetText(label, label.AddText(6, 16, scale),
            chinese ? QStringLiteral("地址：上海市浦东新区") : QStringLiteral("12 Harbour Road, Leeds"));
        label.AddBarcode(6, 30, scale);
        label.AddBox(4, 4, scale);
    } else {
        SetText(label, label.AddText(6, 6, scale), chinese ? QStringLiteral("回执联") : QStringLiteral("Receipt"));
        label.AddBarcode(6, 20, scale);
        label.AddEllipse(50, 50, scale);
        label.AddLine(6, 60, scale);
    }
    label.ClearSelection();
}

// The braces set the whole structure to zero first. The copy leaves out the closing zero, so the
// name ends properly only if it is shorter than the model field.
UsbPrinterInfo Printer(const char16_t* model, int dpi)
{
    UsbPrinterInfo printer {};
    std::char_traits<char16_t>::copy(printer.model, model, std::char_traits<char16_t>::length(model));
    printer.dpi = dpi;
    return printer;
}

// The sub-window made in Open takes the work area as its widget, so the MDI area destroys it; the
// pointer is good only while mdi lives.
struct DocumentWindow {
    QMdiArea mdi;
    CWorkAreaView* area = nullptr;
};

// Returns false when the window is not exposed within the wait's time limit.
bool Open(DocumentWindow& window, const QString& title)
{
    window.mdi.resize(1040, 760);
    window.area = CWorkAreaView::CreateObject();
    QMdiSubWindow* child = window.mdi.addSubWindow(window.area);
    window.area->SetTitle(title);
    window.mdi.show();
    child->showMaximized();
    return QTest::qWaitForWindowExposed(&window.mdi);
}

bool WaitForViews(CWorkAreaView& area)
{
    bool ok = true;
    // The wait stands before "&& ok" so that every view is waited for, even after one has failed.
    for (CLabelView* view : area.LabelViews())
        ok = view->WaitForFrames() && ok;
    QApplication::processEvents();
    return ok;
}

bool Shoot(const char* language, const char* suffix)
{
    // Loaded before the windows are built, since their titles are looked up on opening.
    Lang_LoadLanguage(QString::fromLatin1(language));
    const bool chinese = QString::fromLatin1(suffix) == QLatin1String("zh");
    bool ok = true;
    {
        // The block destroys the first window before the second one is opened.
        DocumentWindow window;
        ok = Open(window, Lang_Text(40203) + QStringLiteral("1")) && ok;
        CWorkAreaView& area = *window.area;
        PageAttribBlock page = area.LabelViewAt(0)->Model().PageAttrib();
        page.LabelSizeWidth = page.PageSizeWidth = 72;
        page.LabelSizeHeight = page.PageSizeHeight = 76;
        page.TwoPart = 1;
        // Applying the page with TwoPart set comes before the second view is used.
        area.ApplyPage(page);
        FillPart(*area.LabelViewAt(0), chinese, true);
        FillPart(*area.LabelViewAt(1), chinese, false);
        area.ShowPrinterModels({ Printer(u"QL-420", 203) });
        CLabelView* lower = area.LabelViewAt(1);
        area.OnLabelViewActivate(lower);
        lower->PlaceLabel(lower->width() - 20, lower->height() - 20);
        // A point 30 mm across and 25 mm down in the lower label, worked out after PlaceLabel has
        // positioned it. It is then mapped into the work area and taken relative to each ruler's
        // own origin.
        const QPoint mouse
            = lower->LabelOffset() + QPoint(int(30 * lower->PixelsPerMmX()), int(25 * lower->PixelsPerMmY()));
        const QPoint marker = lower->viewport()->mapTo(&area, mouse);
        area.SetRulerMarker(marker.x() - area.HorzRuler()->x(), marker.y() - area.VertRuler()->y());
        ok = WaitForViews(area) && ok;
        ok = SaveScreenshot(window.mdi, QStringLiteral("work-area-two-part-%1").arg(QLatin1String(suffix))) && ok;
    }
    {
        DocumentWindow window;
        ok = Open(window, Lang_Text(40203) + QStringLiteral("2")) && ok;
        ok = WaitForViews(*window.area) && ok;
        ok = SaveScreenshot(window.mdi, QStringLiteral("work-area-empty-%1").arg(QLatin1String(suffix))) && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be settled before QApplication is constructed, which picks its platform then; a value
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool ok = Shoot("Chinese", "zh");
    // Shoot comes first in the expression, so the English pictures are made even if the Chinese
    // ones failed; either failure gives exit code 1.
    ok = Shoot("English", "en") && ok;
    return ok ? 0 : 1;
}
