// The kept base image of a print run: labels whose fixed and changing
// components overlap in both drawing orders, over page pictures, print the
// same pixels and printer bytes record after record as the same labels drawn
// whole, in every orientation, on single cells and composed sheets; the fixed
// part is drawn once for the run and again only when the label no longer
// matches it.
#include "model/managers.h"
#include "printing/job/label_model_print.h"
#include "printing/job/print_job.h"
#include "tests/model/model_test_support.h"

#include <QImage>

#include <gtest/gtest.h>
#include <zint.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace pellanor {
namespace {

using namespace elemiq;
using model_test::ScreenSource;
using model_test::SerialSource;

constexpr int kBaseImageDpm = 8;
constexpr int kRecords = 4;

// The same label drawn whole each time: everything but the drawing is the
// label's own.
class DrawnWhole final : public PrintJobLabel {
public:
    explicit DrawnWhole(CLabelModel& label) : m_label(label) { }
    void DrawForPrint(QPainter& painter, const PrintDrawRequest& request) override
    {
        m_label.DrawForPrint(painter, request);
    }
    std::vector<PrintBarcode> Barcodes() override { return m_label.Barcodes(); }
    QString PrintRefusal() override { return m_label.PrintRefusal(); }
    std::vector<TemplateVariable> TemplateVariables() override { return m_label.TemplateVariables(); }
    std::optional<QByteArray> GeneratePrintInstruct(
        int component, int mode, const QString& text, float xMm, float yMm, int rotationDegrees) override
    {
        return m_label.GeneratePrintInstruct(component, mode, text, xMm, yMm, rotationDegrees);
    }
    void AdvanceRecords() override { m_label.AdvanceRecords(); }

private:
    LabelModelPrintLabel m_label;
};

void SetSources(CLabelModel& label, CComponentManager* component, DataSourceList sources)
{
    component->GetDataSourceList() = std::move(sources);
    component->PushDataSourceList();
    component->PushAttrib();
    label.UpdateContent(component);
}

CComponentManager* Text(CLabelModel& label, float x, float y, DataSourceList sources, int points = 12)
{
    auto* text = static_cast<CTextManager*>(label.AddText(x, y));
    text->Attrib()->FontSize = float(points);
    text->Attrib()->FontHeight = points;
    SetSources(label, text, std::move(sources));
    return text;
}

CComponentManager* Code128(CLabelModel& label, float x, float y, DataSourceList sources, bool printerDrawn = false)
{
    auto* barcode = static_cast<CCodebarManager*>(label.AddBarcode(x, y));
    barcode->Attrib()->BarWidth = 0.25f;
    barcode->SetPrintAsInstruct(printerDrawn ? 1 : 0);
    SetSources(label, barcode, std::move(sources));
    return barcode;
}

template <class Manager>
CComponentManager* Shape(CComponentManager* shape, float width, float height, std::int32_t fill = kNoColor)
{
    auto* typed = static_cast<Manager*>(shape);
    typed->Attrib()->Common.Width = width;
    typed->Attrib()->Common.Height = height;
    typed->Attrib()->Thickness = 0.8f;
    typed->Attrib()->FillColor = fill;
    typed->PushAttrib();
    return shape;
}

DataSourceList Counting(const char* fixed, const char* first)
{
    return { ScreenSource(QString::fromLatin1(fixed)), SerialSource(QString::fromLatin1(first)) };
}

// Fixed and changing components overlapping both ways: a filled box and a
// fixed text under a counting text that grows wider (98, 99, 100...), a fixed
// text and an ellipse over it; a fixed line under and a fixed box over a
// counting barcode; a fixed barcode over a counting one, and a fixed text
// last, away from the others.
void Overlapping(CLabelModel& label, bool printerDrawn)
{
    Shape<CBoxManager>(label.AddBox(2, 2), 40, 16, 0xC0C0C0);
    Text(label, 3, 3, { ScreenSource(QStringLiteral("UNDER")) }, 20);
    Text(label, 4, 5, Counting("Lot ", "98"), 28);
    Text(label, 14, 6, { ScreenSource(QStringLiteral("OVER")) }, 16);
    Shape<CEllipseManager>(label.AddEllipse(8, 4), 30, 12);
    CComponentManager* line = label.AddLine(1, 30);
    line->SetRight(70);
    line->SetBottom(30);
    line->PushAttrib();
    Code128(label, 3, 24, Counting("PLN-", "0998"));
    Shape<CBoxManager>(label.AddBox(10, 22), 20, 14);
    Code128(label, 12, 42, Counting("A", "97"), printerDrawn);
    Code128(label, 14, 44, { ScreenSource(QStringLiteral("FIXED-1")) }, printerDrawn);
    Text(label, 2, 66, { ScreenSource(QStringLiteral("Last and fixed")) });
}

// A background picture and both laces under the components.
void WithPagePictures(CLabelModel& label)
{
    PageAttribBlock page = label.PageAttrib();
    page.HaveBackgroundImage = 1;
    page.BackgroundImageSize = 1;
    page.BkImageLeftMargin = 2;
    page.BkImageRightMargin = 20;
    page.BkImageTopMargin = 4;
    page.BkImageBottomMargin = 30;
    page.HaveLeftLace = 1;
    page.LeftLaceSize = 1;
    page.LeftLaceWidth = 3;
    page.HaveRightLace = 1;
    page.RightLaceSize = 1;
    page.RightLaceWidth = 4;
    label.SetPageAttrib(page);
    label.SetPageImage(PAGE_IMAGE_BACKGROUND, model_test::PngBytes(20, 16, Qt::darkGray));
    label.SetPageImage(PAGE_IMAGE_LEFT_LACE, model_test::PngBytes(4, 6, Qt::black));
    label.SetPageImage(PAGE_IMAGE_RIGHT_LACE, model_test::PngBytes(5, 3, Qt::gray));
}

// Two cells side by side, printed as composed sheets.
void TwoCells(CLabelModel& label)
{
    PageAttribBlock page = label.PageAttrib();
    page.LabelSizeWidth = 152;
    page.PageSizeWidth = 72;
    page.Cols = 2;
    page.ColsSpace = 8;
    page.MultiLabel = 0;
    label.SetPageAttrib(page);
}

struct Case {
    const char* name;
    std::function<void(CLabelModel&)> make;
    int printMode = 1; // 0: label mode, with printer-drawn barcodes
};

std::unique_ptr<CLabelModel> MakeLabel(const Case& c, int orientation)
{
    auto label = std::make_unique<CLabelModel>();
    PageAttribBlock page = CPage().Attrib();
    page.PageDir = orientation & 1;
    page.Rotate180 = orientation >> 1;
    label->SetPageAttrib(page);
    c.make(*label);
    label->ClearSelection();
    return label;
}

std::string Job(PrintJobLabel& label, const PrintSettingsBlock& settings, PageAttribBlock& page, int& cursor)
{
    const std::optional<JobItems> items
        = BuildLabelJob(label, settings, page, { .dotsPerMm = kBaseImageDpm }, cursor, 2);
    return items ? JobRawBytes(*items, false).toStdString() : "<no job>";
}

TEST(PrintBaseImage, PrintsWhatTheLabelDrawnWholePrints)
{
    const Case cases[] = {
        { "page mode", [](CLabelModel& label) { Overlapping(label, false); } },
        { "label mode, printer-drawn barcodes", [](CLabelModel& label) { Overlapping(label, true); }, 0 },
        { "page pictures",
            [](CLabelModel& label) {
                WithPagePictures(label);
                Overlapping(label, false);
            } },
        { "page pictures, only changing components",
            [](CLabelModel& label) {
                WithPagePictures(label);
                Text(label, 4, 5, Counting("Lot ", "98"), 28);
            } },
        { "composed sheets",
            [](CLabelModel& label) {
                TwoCells(label);
                WithPagePictures(label);
                Overlapping(label, false);
            } },
    };
    for (const Case& c : cases) {
        for (int orientation = 0; orientation < 4; ++orientation) {
            SCOPED_TRACE(std::string(c.name) + ", orientation " + std::to_string(orientation));
            std::unique_ptr<CLabelModel> keptLabel = MakeLabel(c, orientation);
            std::unique_ptr<CLabelModel> wholeLabel = MakeLabel(c, orientation);
            PrintBaseImage base;
            DrawnWhole whole(*wholeLabel);
            PrintSettingsBlock settings = MakeDefaultPrintSettings();
            settings.printMode = c.printMode;
            PageAttribBlock keptPage = keptLabel->PageAttrib();
            PageAttribBlock wholePage = wholeLabel->PageAttrib();
            int keptCursor = 0;
            int wholeCursor = 0;
            for (int record = 0; record < kRecords; ++record) {
                SCOPED_TRACE("record " + std::to_string(record));
                // A new print label for each page, as the print thread makes
                // them, keeping the run's base image.
                LabelModelPrintLabel kept(*keptLabel, &base);
                const QImage keptImage = RenderPrintImage(kept, settings, keptPage, kBaseImageDpm);
                const QImage wholeImage = RenderPrintImage(whole, settings, wholePage, kBaseImageDpm);
                ASSERT_FALSE(wholeImage.isNull());
                EXPECT_TRUE(keptImage == wholeImage) << "the pixels differ";
                EXPECT_TRUE(Job(kept, settings, keptPage, keptCursor) == Job(whole, settings, wholePage, wholeCursor))
                    << "the printer bytes differ";
                if (PageCols(keptPage) == 1) { // a composed sheet steps its own records
                    kept.AdvanceRecords();
                    whole.AdvanceRecords();
                }
            }
        }
    }
}

// The base is drawn at the first label and kept while only the changing
// components change; a fixed component changed mid-run (its content set
// anew) has it drawn again, and the pixels still follow the label.
TEST(PrintBaseImage, IsDrawnOnceAndAgainOnlyWhenTheLabelNoLongerMatchesIt)
{
    const Case overlapping { "overlapping", [](CLabelModel& label) { Overlapping(label, false); } };
    std::unique_ptr<CLabelModel> keptLabel = MakeLabel(overlapping, 1);
    std::unique_ptr<CLabelModel> wholeLabel = MakeLabel(overlapping, 1);
    PrintBaseImage base;
    DrawnWhole whole(*wholeLabel);
    const PrintSettingsBlock settings = MakeDefaultPrintSettings();
    const PageAttribBlock page = keptLabel->PageAttrib();
    const auto print = [&] {
        LabelModelPrintLabel kept(*keptLabel, &base);
        EXPECT_TRUE(RenderPrintImage(kept, settings, page, kBaseImageDpm)
            == RenderPrintImage(whole, settings, page, kBaseImageDpm));
    };
    const auto advance = [&] {
        LabelModelPrintLabel(*keptLabel).AdvanceRecords();
        whole.AdvanceRecords();
    };

    print();
    ASSERT_FALSE(base.image.isNull());
    EXPECT_EQ(base.components, (std::vector<int> { 0, 1, 5, 10 }))
        << "the filled box and the text under the first counting one, the line and the fixed text far from the "
           "counting ones";
    const qint64 drawnOnce = base.image.cacheKey();
    for (int record = 1; record < kRecords; ++record) {
        advance();
        print();
    }
    EXPECT_EQ(base.image.cacheKey(), drawnOnce) << "the base was drawn again";

    for (CLabelModel* label : { keptLabel.get(), wholeLabel.get() })
        SetSources(*label, label->Component(1), { ScreenSource(QStringLiteral("CHANGED")) });
    print();
    EXPECT_NE(base.image.cacheKey(), drawnOnce);

    // The counting barcode moved off the box onto the last text: the box
    // joins the base, the text is drawn for each label from then on, over
    // the barcode.
    for (CLabelModel* label : { keptLabel.get(), wholeLabel.get() }) {
        CComponentManager* barcode = label->Component(6);
        barcode->SetTop(64);
        barcode->PushAttrib();
    }
    print();
    EXPECT_EQ(base.components, (std::vector<int> { 0, 1, 5, 7 }));
}

// A fixed component joins the base only where no component drawn for each
// label can reach it, as the engine's drawing extent tells: every pixel a
// component prints lies within that extent at the printer's resolution
// (checked on grey, so that white pixels count too).
TEST(PrintBaseImage, PrintedPixelsStayWithinTheEngineExtents)
{
    CLabelModel label;
    label.SetPageAttrib(CPage().Attrib());
    const auto turned = [](CComponentManager* component, double degrees) {
        VisitManager(*component,
            ManagerVisitor { [](CComponentManager&) {},
                [&](auto& typed) {
                    if constexpr (requires { typed.Attrib()->Common.Angle; }) {
                        typed.Attrib()->Common.Angle = float(degrees * M_PI / 180);
                        typed.PushAttrib();
                    }
                } });
        return component;
    };
    auto* italic = static_cast<CTextManager*>(Text(label, 20, 20, { ScreenSource(QStringLiteral("fjord Wy")) }, 30));
    italic->Attrib()->LogFont.lfItalic = 1;
    italic->Attrib()->LogFont.lfUnderline = 1;
    italic->PushAttrib();
    turned(italic, 30);
    turned(Text(label, 10, 50, { ScreenSource(QStringLiteral("Ångström 2")) }, 18), 90);
    turned(Code128(label, 30, 40, { ScreenSource(QStringLiteral("PLN-0042")) }), 270);
    auto* qr = static_cast<CCodebarManager*>(Code128(label, 40, 4, { ScreenSource(QStringLiteral("QR 12")) }));
    qr->Attrib()->Zint.symbology = BARCODE_QRCODE;
    qr->PushAttrib();
    auto* box = static_cast<CBoxManager*>(Shape<CBoxManager>(label.AddBox(8, 8), 30, 14, 0xFFFFFF));
    box->Attrib()->Thickness = 2.5f;
    box->Attrib()->Radius = 3;
    box->PushAttrib();
    turned(box, 20);
    auto* ellipse = static_cast<CEllipseManager*>(Shape<CEllipseManager>(label.AddEllipse(30, 50), 24, 12));
    ellipse->Attrib()->Thickness = 3;
    ellipse->PushAttrib();
    CComponentManager* line = label.AddLine(5, 70);
    line->SetRight(60);
    line->SetBottom(60);
    static_cast<CLineManager*>(line)->Attrib()->Thickness = 1.5f;
    line->PushAttrib();
    auto* picture = static_cast<CPictureManager*>(label.AddPicture(50, 60));
    picture->SetImage(model_test::PngBytes(12, 8, Qt::white));
    picture->PushAttrib();
    turned(picture, 45);

    const QRgb grey = qRgb(128, 128, 128);
    for (CComponentManager* component : label.Components()) {
        SCOPED_TRACE("component of kind " + std::to_string(int(component->Kind())));
        QImage image(72 * kBaseImageDpm, 76 * kBaseImageDpm, QImage::Format_RGB32);
        image.fill(grey);
        {
            QPainter painter(&image);
            QVZ_Print(component->Component(), &painter, float(kBaseImageDpm), float(kBaseImageDpm));
        }
        const QRect extent
            = QVZ_GetDrawExtent(component->Component(), float(kBaseImageDpm), float(kBaseImageDpm)).pixels;
        int outside = 0;
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != grey) {
                    ++drawn;
                    outside += !extent.contains(x, y);
                }
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(outside, 0) << "of " << drawn << " pixels drawn";
    }
}

} // namespace
} // namespace pellanor
