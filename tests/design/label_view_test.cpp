// The label view on the offscreen platform: its state, layout and zoom on a
// real client area, the page record and its picture layers, and frames of
// the paint worker probed pixel by pixel.
#include "design_test_support.h"

#include "platform/elemiq/elemiq.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace pellanor;
using design_test::MakeView;
using design_test::Pixel;

namespace {

const QColor kBackdrop(100, 100, 100);

// Returns a copy. Tests change the copy and hand it back through SetPageAttrib, which is what
// makes the view react.
PageAttribBlock PageOf(const CLabelView& view)
{
    return view.Model().PageAttrib();
}

// The frame the worker showed, which must be the frame drawn on this thread.
QImage ShownFrame(CLabelView& view)
{
    // Asks for a frame even if nothing has changed. The checks are EXPECT because gtest's ASSERT
    // cannot be used in a function that returns a value.
    view.RequestRender();
    EXPECT_TRUE(view.WaitForFrames());
    const QImage frame = view.Frame();
    EXPECT_EQ(frame, view.renderFrameSync());
    return frame;
}

TEST(LabelView, StartsEmptyAtHomePosition)
{
    auto view = MakeView();
    EXPECT_EQ(view->Model().ComponentCount(), 0);
    EXPECT_FLOAT_EQ(view->Zoom(), 1.0f);
    EXPECT_EQ(view->Origin(), QPoint(1600, 1600));
    EXPECT_EQ(view->ScrollPosition(), QPoint(2500, 1580));
    EXPECT_EQ(view->DotsPerMm(), 8);
    EXPECT_EQ(view->IsModified(), 0);
    EXPECT_TRUE(view->viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
    // The scroll range is 10000 less the client width of 800.
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 10000 - 800);
    EXPECT_EQ(view->horizontalScrollBar()->pageStep(), 100);
    EXPECT_EQ(view->verticalScrollBar()->singleStep(), 10);
}

TEST(LabelView, PlacesAndZoomsTheLabel)
{
    auto view = MakeView();
    QSignalSpy scales(view.get(), &CLabelView::RulerScaleChanged);
    QSignalSpy origins(view.get(), &CLabelView::RulerOriginChanged);
    view->PlaceLabel(800, 600);
    // The default label is 72 x 76 mm. In 800 x 600 its height decides: 580 pixels for 76 mm are
    // 7.6316 per mm, and 72 mm at that scale give 549 whole pixels.
    EXPECT_EQ(view->LabelRect(), QRect(0, 0, 549, 580));
    // The origin is the scroll position plus the margins that centre the label: (800 - 549) / 2 =
    // 125 and (600 - 580) / 2 = 10. The rulers are sent the margins alone.
    EXPECT_EQ(view->Origin(), QPoint(2500 + 125, 1580 + 10));
    ASSERT_FALSE(scales.isEmpty());
    EXPECT_NEAR(scales.last().at(0).toFloat(), 7.6316f, 0.001f);
    ASSERT_FALSE(origins.isEmpty());
    EXPECT_EQ(origins.last().at(0).toInt(), 125);
    EXPECT_EQ(origins.last().at(1).toInt(), 10);

    // The zoom steps, a zoom rectangle, and back by fitting.
    view->OnZoomIn();
    EXPECT_FLOAT_EQ(view->Zoom(), 1.1f);
    EXPECT_EQ(view->LabelRect().height(), static_cast<int>(580 * 1.1f));
    // Moves the view away from its home position, so the check after OnFitWindow shows that
    // fitting restores the scroll position as well as the zoom.
    view->SetScrollPosition({ 2600, 1700 });
    view->ZoomToRect(100, 5, 180, 300);
    EXPECT_FLOAT_EQ(view->Zoom(), 10.0f);
    view->ZoomToRect(50, 5, 50, 300);
    EXPECT_FLOAT_EQ(view->Zoom(), 10.0f) << "a rectangle without width leaves the zoom";
    view->OnFitWindow();
    EXPECT_FLOAT_EQ(view->Zoom(), 1.0f);
    EXPECT_EQ(view->ScrollPosition(), QPoint(2500, 1580));
    EXPECT_EQ(view->LabelRect(), QRect(0, 0, 549, 580));

    // Areas the label cannot fit into keep the last rectangle and scales.
    const float scale = view->PixelsPerMmX();
    // From here on the spy holds only what the impossible areas send, which must be nothing.
    scales.clear();
    for (QSize area : { QSize(1, 0), QSize(5, 5), QSize(-20, 3) }) {
        view->PlaceLabel(area.width(), area.height());
        EXPECT_EQ(view->LabelRect(), QRect(0, 0, 549, 580));
        EXPECT_FLOAT_EQ(view->PixelsPerMmX(), scale);
    }
    EXPECT_TRUE(scales.isEmpty());
    // A client area of nothing, fitted or zoomed.
    view->resize(0, 0);
    view->OnFitWindow();
    view->OnZoomOut();
    EXPECT_EQ(view->LabelRect(), QRect(0, 0, 549, 580));
    EXPECT_FLOAT_EQ(view->PixelsPerMmX(), scale);
    EXPECT_TRUE(scales.isEmpty());
    // A real client area again, so that the next case depends on the page size alone. A label of 0
    // x 0 mm would make the scale a division by zero, hence the check for a finite value at the
    // end.
    view->resize(800, 600);
    PageAttribBlock page = PageOf(*view);
    page.LabelSizeWidth = 0;
    page.LabelSizeHeight = 0;
    view->SetPageAttrib(page);
    EXPECT_EQ(view->LabelRect(), QRect(0, 0, 549, 580));
    EXPECT_FLOAT_EQ(view->PixelsPerMmX(), scale);
    EXPECT_TRUE(std::isfinite(view->PixelsPerMmY()));
}

TEST(LabelView, ZoomOutStopsAtItsFloor)
{
    auto view = MakeView();
    // Nine steps of 0.1 lead from 1.0 to the floor, and the other three must change nothing. The
    // step back in then gives 0.2, so the surplus steps are not saved up.
    for (int i = 0; i < 12; ++i)
        view->OnZoomOut();
    EXPECT_FLOAT_EQ(view->Zoom(), 0.1f);
    view->OnZoomIn();
    EXPECT_FLOAT_EQ(view->Zoom(), 0.2f);
    // Choosing the zoom rectangle only switches the tool; its first corner is still to be placed.
    view->OnZoomRect();
    EXPECT_EQ(view->ToolMode(), kToolZoomRect);
    EXPECT_FALSE(view->FirstPointPlaced());
}

TEST(LabelView, ScrollingTellsTheRulers)
{
    auto view = MakeView();
    view->PlaceLabel(800, 600);
    QSignalSpy origins(view.get(), &CLabelView::RulerOriginChanged);
    view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_FALSE(origins.isEmpty());
    // One single step of 10 scrolls away the whole top margin of 10, so the label now begins at
    // client y = 0. With its left margin of 125, client point (125, 0) is the label's own corner.
    EXPECT_EQ(origins.last().at(1).toInt(), 10 - 10);
    EXPECT_EQ(view->ClientToLabel({ 125, 0 }), QPoint(0, 0));
}

TEST(LabelView, ResolutionReachesEveryComponent)
{
    auto view = MakeView();
    CComponentManager* barcode = view->Model().AddBarcode(5, 5);
    CComponentManager* text = view->Model().AddText(5, 30);
    // Lets the frames caused by the two additions finish, so that they are not counted by the spy
    // set up further down.
    ASSERT_TRUE(view->WaitForFrames());
    // A failed command becomes an empty string, which is why the first result is checked for
    // emptiness before the two are compared.
    const auto command = [&] { return barcode->GeneratePrintInstruct(0, "12345678", 5, 5, 0).value_or(""); };
    const std::string at8 = command();
    QString content;
    text->GetContent(content);
    // Writes to the component directly and leaves the content kept by its manager alone. Only a
    // new evaluation can bring the earlier text back, which the check after the change of
    // resolution looks for.
    elemiq::QVZ_SetContent(text->Component(), "stale");

    // The page's own resolution: nothing, not even a frame.
    QSignalSpy frames(view.get(), &CLabelView::FrameShown);
    view->SetDpi(203);
    EXPECT_EQ(view->Dpi(), 203);
    EXPECT_TRUE(view->IsRenderIdle());
    // Runs the event loop for a while, since a frame sent by mistake would arrive late and an
    // immediate check would miss it.
    QTest::qWait(20);
    EXPECT_TRUE(frames.isEmpty());

    view->SetDpi(300);
    EXPECT_EQ(PageOf(*view).DPI, 300);
    // 300 dots per inch are 11.8 per mm, rounded to 12, where 203 gave 8. The barcode at 5 mm
    // therefore moves from dot 40 to dot 60, the number searched for in the command.
    EXPECT_EQ(view->DotsPerMm(), 12);
    // Positions in the printer's commands follow the dots, and contents are
    // evaluated again.
    ASSERT_FALSE(at8.empty());
    EXPECT_NE(command(), at8);
    EXPECT_NE(command().find("60"), std::string::npos) << command();
    QString refreshed;
    text->GetContent(refreshed);
    EXPECT_EQ(refreshed, content);
    ASSERT_TRUE(view->WaitForFrames());
    EXPECT_FALSE(frames.isEmpty());
}

TEST(LabelView, PagePicturesBecomeLayers)
{
    auto view = MakeView();
    view->PlaceLabel(800, 600);
    const std::vector<std::uint8_t> blue = design_test::PngBytes(Qt::blue);
    view->Model().SetPageImage(PAGE_IMAGE_BACKGROUND, blue);
    view->Model().SetPageImage(PAGE_IMAGE_RIGHT_LACE, design_test::PngBytes(Qt::green, { 10, 10 }));
    PageAttribBlock page = PageOf(*view);
    page.HaveBackgroundImage = 1;
    page.BackgroundImageSize = static_cast<int>(blue.size());
    page.BkImageLeftMargin = 2;
    page.BkImageRightMargin = 3;
    page.BkImageTopMargin = 4;
    page.BkImageBottomMargin = 5;
    page.HaveRightLace = 1;
    page.RightLaceSize = 100;
    page.RightLaceWidth = 5;
    page.RightLaceMargin = 1;
    // A switch without bytes is turned off in the record.
    page.HaveLeftLace = 1;
    page.LeftLaceSize = 0;

    // The second round sets the same record again: the layers must be replaced, as adding to them
    // would give four.
    for (int round = 0; round < 2; ++round) {
        view->SetPageAttrib(page);
        ASSERT_EQ(view->BackgroundLayers().size(), 2u) << "round " << round;
    }
    EXPECT_EQ(PageOf(*view).HaveLeftLace, 0);
    EXPECT_EQ(PageOf(*view).LeftLaceSize, 0);
    EXPECT_EQ(PageOf(*view).HaveBackgroundImage, 1);
    EXPECT_EQ(view->Model().ComponentCount(), 0) << "layers are not components";

    // Gives the component of the first layer of that kind, or handle 0 if there is none.
    const auto layerOf = [&](int kind) {
        for (const BackgroundLayer& layer : view->BackgroundLayers())
            if (layer.kind == kind)
                return layer.picture->Component();
        return elemiq::ComponentHandle(0);
    };
    // The margins are taken off the 72 x 76 mm label: 72 - 2 - 3 = 67 wide and 76 - 4 - 5 = 67
    // high, starting at (2, 4).
    const QRectF background = elemiq::QVZ_GetCrisisRectMm(layerOf(LAYER_BACKGROUND));
    EXPECT_NEAR(background.left(), 2, 0.01);
    EXPECT_NEAR(background.top(), 4, 0.01);
    EXPECT_NEAR(background.width(), 67, 0.01);
    EXPECT_NEAR(background.height(), 67, 0.01);
    // The lace is placed from the right edge: 72 - 1 - 5 = 66 mm. It reaches down to the label's
    // lower edge at 76 mm, whatever the background's margins are.
    const QRectF lace = elemiq::QVZ_GetCrisisRectMm(layerOf(LAYER_RIGHT_LACE));
    EXPECT_NEAR(lace.left(), 66, 0.01);
    EXPECT_NEAR(lace.bottom(), 76, 0.01);

    // Drawn under the label's components: blue inside the margins, the lace
    // green all the way down, white outside both.
    const QImage frame = ShownFrame(*view);
    const QPoint offset = view->LabelOffset();
    const auto at = [&](float xMm, float yMm) {
        return Pixel(frame, offset + QPoint(int(xMm * view->PixelsPerMmX()), int(yMm * view->PixelsPerMmY())));
    };
    // The point at 1 mm lies in the left margin of 2 mm. The two lace points are in the middle of
    // its 66 to 71 mm and lie below and above the background, which spans 4 to 71 mm, so blue
    // cannot show there.
    EXPECT_EQ(at(30, 30), QColor(Qt::blue));
    EXPECT_EQ(at(1, 30), QColor(Qt::white));
    EXPECT_EQ(at(68.5f, 74), QColor(Qt::green));
    EXPECT_EQ(at(68.5f, 2), QColor(Qt::green));

    // A page without the pictures takes the layers away.
    page.HaveBackgroundImage = 0;
    page.HaveRightLace = 0;
    view->SetPageAttrib(page);
    EXPECT_TRUE(view->BackgroundLayers().empty());
    EXPECT_TRUE(view->Model().PageImages()[PAGE_IMAGE_BACKGROUND].empty());
}

TEST(LabelView, TakesOverALabelReadElsewhere)
{
    auto view = MakeView();
    view->PlaceLabel(800, 600);
    // As a reader hands it over: pictures and page set, components drawn at
    // another scale, modified.
    auto read = std::make_unique<CLabelModel>();
    read->SetPageImage(PAGE_IMAGE_LEFT_LACE, design_test::PngBytes(Qt::red));
    PageAttribBlock page = read->PageAttrib();
    page.LabelSizeWidth = 100;
    page.LabelSizeHeight = 20;
    page.HaveLeftLace = 1;
    page.LeftLaceSize = 50;
    page.LeftLaceWidth = 4;
    read->SetPageAttrib(page);
    // One pixel per mm, unlike the view's scale, so the check on the box's position fails unless
    // the view draws it again when it takes the model.
    CComponentManager* box = read->AddBox(10, 5, { 1.0f, 1.0f });
    read->SetModified(1);

    // Set up before the handover, because the new model arrives already modified and the signal is
    // sent while it is taken over.
    QSignalSpy modified(&view->Document(), &LabelDocument::ModifiedChanged);
    std::unique_ptr<CLabelModel> old = view->TakeModel(std::move(read));
    ASSERT_TRUE(old);
    // This label is limited by its width: 790 pixels for 100 mm are 7.9 per mm, so 20 mm are 158
    // pixels high. The box at 10 mm then starts at pixel 79.
    EXPECT_EQ(view->LabelRect(), QRect(0, 0, 790, 158));
    ASSERT_EQ(view->BackgroundLayers().size(), 1u);
    EXPECT_EQ(view->BackgroundLayers()[0].kind, LAYER_LEFT_LACE);
    EXPECT_EQ(elemiq::QVZ_GetCrisisRect(box->Component()).left(), 79) << "drawn at the view's scale";
    ASSERT_FALSE(modified.isEmpty());
    EXPECT_TRUE(modified.last().at(0).toBool());
    EXPECT_EQ(view->IsModified(), 1);

    // The document follows the new model; the old one tells nobody.
    old->AddBox(1, 1);
    QSignalSpy changed(&view->Document(), &LabelDocument::Changed);
    view->Model().AddText(1, 1);
    EXPECT_EQ(changed.size(), 1);
    const QImage frame = ShownFrame(*view);
    // At 7.9 pixels per mm, 20 pixels are about 2.5 mm from the left edge, on the lace of 4 mm.
    EXPECT_EQ(Pixel(frame, view->LabelOffset() + QPoint(20, 100)), QColor(Qt::red)) << "the lace";
}

TEST(LabelView, ResetKeepsPageAndModifiedFlag)
{
    auto view = MakeView();
    view->Model().AddBox(3, 3);
    view->Model().SetModified(1);
    view->Model().SetPageImage(PAGE_IMAGE_BACKGROUND, design_test::PngBytes(Qt::red));
    PageAttribBlock page = PageOf(*view);
    page.HaveBackgroundImage = 1;
    page.BackgroundImageSize = 10;
    // Differs from the default width of 72, so a kept page record can be told from a fresh one.
    page.LabelSizeWidth = 50;
    view->SetPageAttrib(page);
    ASSERT_EQ(view->BackgroundLayers().size(), 1u);
    // Closing removes the components and the picture layers, but leaves the page size and the
    // modified flag as they were.
    EXPECT_EQ(view->CloseLabel(), 1);
    EXPECT_EQ(view->Model().ComponentCount(), 0);
    EXPECT_TRUE(view->BackgroundLayers().empty());
    EXPECT_EQ(view->IsModified(), 1);
    EXPECT_FLOAT_EQ(PageOf(*view).LabelSizeWidth, 50);
}

TEST(LabelView, FramesShowBackdropPaperAndGrid)
{
    auto view = MakeView();
    view->PlaceLabel(800, 600);
    const QPoint offset = view->LabelOffset();

    QImage frame = ShownFrame(*view);
    // The fitted label leaves 125 pixels at the left and 10 at the top, so a point this close to
    // the corner shows what is drawn around the label.
    EXPECT_EQ(Pixel(frame, { 1, 1 }), kBackdrop);
    EXPECT_EQ(Pixel(frame, offset + QPoint(200, 200)), QColor(Qt::white));

    view->SetMultiLabel(true, true);
    frame = ShownFrame(*view);
    // The colour is only a narrow border: it is there at (1, 1), and at (3, 3) the usual backdrop
    // is back.
    EXPECT_EQ(Pixel(frame, { 1, 1 }), QColor(200, 100, 50));
    EXPECT_EQ(Pixel(frame, { 3, 3 }), kBackdrop);
    view->SetMultiLabel(true, false);
    EXPECT_EQ(Pixel(ShownFrame(*view), { 1, 1 }), kBackdrop);
    view->SetPrintTemplate(true);
    EXPECT_EQ(Pixel(ShownFrame(*view), { 1, 1 }), QColor(130, 130, 100));
    view->SetPrintTemplate(false);

    // A grid dot at every whole millimetre, white between.
    view->OnShowGrid();
    frame = ShownFrame(*view);
    const float scale = view->PixelsPerMmX();
    for (int mm : { 0, 1, 7, 30, 70 }) {
        // Cut to whole pixels: at 7.6316 per mm the dot for 7 mm is at 53.4, so pixel 53. Dots are
        // 7 or 8 pixels apart, which puts the probe 3 pixels further on between two of them.
        const QPoint dot = offset + QPoint(int(mm * scale), int(mm * scale));
        EXPECT_EQ(Pixel(frame, dot), QColor(Qt::black)) << mm;
        EXPECT_EQ(Pixel(frame, dot + QPoint(3, 0)), QColor(Qt::white)) << mm;
    }
    // The same call switches the grid off again, and the place of a former dot must be white.
    view->OnShowGrid();
    EXPECT_FALSE(view->ShowGrid());
    EXPECT_EQ(Pixel(ShownFrame(*view), offset + QPoint(int(7 * scale), int(7 * scale))), QColor(Qt::white));
}

TEST(LabelView, FramesOfSheetsAndWidePaper)
{
    auto view = MakeView();
    PageAttribBlock page = PageOf(*view);
    // Three columns of 30 mm leave 10 of the 100 mm, so two gaps of 5; two rows of 25 mm leave one
    // gap of 10. Cells begin at 0, 35 and 70 mm across and at 0 and 35 mm down. The probes sit
    // near the cell centres, and 32.5 across and 30 down fall in the gaps.
    page.LabelSizeWidth = 100;
    page.LabelSizeHeight = 60;
    page.PageSizeWidth = 30;
    page.PageSizeHeight = 25;
    page.Rows = 2;
    page.Cols = 3;
    page.MultiLabel = 1;
    view->SetPageAttrib(page);
    view->PlaceLabel(800, 600);
    QImage frame = ShownFrame(*view);
    const QPoint offset = view->LabelOffset();
    const float s = view->PixelsPerMmX();
    const auto at = [&](float x, float y) { return Pixel(frame, offset + QPoint(int(x * s), int(y * s))); };
    int whiteCells = 0;
    for (float y : { 12.0f, 47.0f })
        for (float x : { 15.0f, 50.0f, 85.0f })
            whiteCells += at(x, y) == QColor(Qt::white);
    EXPECT_EQ(whiteCells, 6);
    EXPECT_EQ(at(32.5f, 12), kBackdrop) << "the gap between columns";
    EXPECT_EQ(at(15, 30), kBackdrop) << "the gap between rows";

    page.Rows = 1;
    page.Cols = 1;
    page.MultiLabel = 0;
    page.PageSizeWidth = 100;
    page.PageSizeHeight = 60;
    // Paper of 120 mm under a label of 100 mm leaves 10 mm on each side.
    page.PageSizeWidthPI = 120;
    page.PageDir = 0;
    view->SetPageAttrib(page);
    // Placed as if the client area were smaller than it is, so that the part of the label reaching
    // past the rectangle's right edge still lies in the frame.
    view->PlaceLabel(600, 400);
    frame = ShownFrame(*view);
    const QPoint o = view->LabelOffset();
    // The rectangle's width w stands for 100 mm, and the paper starts at its left edge. The label
    // therefore covers 10 to 110 mm: w / 20 is at 5 mm on bare paper, while w + w / 20 is at 105
    // mm and still on the label.
    const int w = view->LabelRect().width();
    EXPECT_EQ(Pixel(frame, o + QPoint(w / 20, 100)), QColor(192, 192, 192)) << "paper left of the label";
    EXPECT_EQ(Pixel(frame, o + QPoint(w / 2, 100)), QColor(Qt::white));
    EXPECT_EQ(Pixel(frame, o + QPoint(w + w / 20, 100)), QColor(Qt::white)) << "the label sits in the middle";
}

// Counts pure red only, so pixels blended at the edges of a digit are left out. The loops include
// the last row and column because QRect's bottom and right lie inside the rectangle.
int RedPixels(const QImage& frame, QRect area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += frame.pixelColor(x, y) == QColor(255, 0, 0);
    return count;
}

TEST(LabelView, OrderNumbers)
{
    auto view = MakeView();
    view->PlaceLabel(800, 600);
    CLabelModel& label = view->Model();
    CComponentManager* box = label.AddBox(5, 5);
    CComponentManager* text = label.AddText(5, 25);
    CComponentManager* barcode = label.AddBarcode(5, 45);
    CComponentManager* date = label.AddText(40, 5);
    ASSERT_TRUE(view->WaitForFrames());
    // Taken before the numbers are switched on, as the frame to compare with.
    const QImage plain = ShownFrame(*view);

    view->SetOrderModes(true, false);
    RenderSnapshot snapshot = view->TakeSnapshot();
    ASSERT_EQ(snapshot.orderNumbers.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(snapshot.orderNumbers[i].number, i);
    const float s = view->PixelsPerMmX();
    // Positions are in label pixels, from the component's top-left corner in mm times the scale
    // and cut to whole pixels. The label offset is added only when the frame is probed.
    EXPECT_EQ(snapshot.orderNumbers[1].position,
        QPoint(int(elemiq::QVZ_GetComponentLeft(text->Component()) * s),
            int(elemiq::QVZ_GetComponentTop(text->Component()) * s)));
    const QImage numbered = ShownFrame(*view);
    const QRect near(view->LabelOffset() + snapshot.orderNumbers[2].position, QSize(30, 30));
    // Compared with the plain frame, so red that was there before does not pass for a number.
    EXPECT_GT(RedPixels(numbered, near), RedPixels(plain, near) + 10);

    // Variable order: only print variables, dates and times apart, get
    // numbers, and the number is stored as the variable's order.
    text->SetPrintVariant(1);
    barcode->SetPrintVariant(1);
    date->SetPrintVariant(1);
    date->SetPrintVariantKind(1);
    box->SetPrintVariant(0);
    // Both variables start with the same order, 7, so the 0 and 1 found later can only come from
    // the numbering.
    text->SetVariantOrder(7);
    text->PushAttrib();
    barcode->SetVariantOrder(7);
    barcode->PushAttrib();
    view->SetOrderModes(false, true);
    snapshot = view->TakeSnapshot();
    // The box and the date are passed over without using up a number: text and barcode get 0 and
    // 1, not their places 1 and 2 among the components.
    ASSERT_EQ(snapshot.orderNumbers.size(), 2u);
    EXPECT_EQ(snapshot.orderNumbers[0].number, 0);
    EXPECT_EQ(snapshot.orderNumbers[1].number, 1);
    EXPECT_EQ(text->GetVariantOrder(), 0);
    EXPECT_EQ(barcode->GetVariantOrder(), 1);
    ShownFrame(*view);
}

TEST(LabelView, ZoomRectangleBand)
{
    auto view = MakeView();
    view->PlaceLabel(800, 600);
    // The band is given in label pixels. The probe runs along the middle of its left side, at x =
    // 100 and 20 pixels either way from y = 120.
    view->SetBand(QRect(QPoint(100, 40), QPoint(300, 200)));
    const QPoint edge = view->LabelOffset() + QPoint(100, 120);
    const auto darkAlongEdge = [&](const QImage& frame) {
        int dark = 0;
        for (int dy = -20; dy <= 20; ++dy)
            dark += Pixel(frame, edge + QPoint(0, dy)) == QColor(20, 20, 20);
        return dark;
    };
    EXPECT_EQ(darkAlongEdge(ShownFrame(*view)), 0) << "no band in the select tool";
    view->OnZoomRect();
    const int dark = darkAlongEdge(ShownFrame(*view));
    // Of the 41 pixels probed, a solid line would darken all and a missing one none; a dotted line
    // lies between.
    EXPECT_GT(dark, 5);
    EXPECT_LT(dark, 41) << "dotted";
}

TEST(LabelView, ChangeDuringAFrameGivesOneMoreFrame)
{
    auto view = MakeView();
    view->PlaceLabel(800, 600);
    for (int i = 0; i < 40; ++i)
        view->Model().AddText(float(i % 8) * 9, float(i / 8) * 9);
    view->Model().ClearSelection();
    ASSERT_TRUE(view->WaitForFrames());

    QSignalSpy frames(view.get(), &CLabelView::FrameShown);
    view->RequestRender();
    QCoreApplication::processEvents(); // the worker starts on the label as it is
    // Changes the component itself and then reports the edit to the model, as a direct change to
    // the component goes round it.
    elemiq::QVZ_SetContent(view->Model().Component(0)->Component(), "changed");
    view->Model().ComponentEdited(view->Model().Component(0));
    ASSERT_TRUE(view->WaitForFrames());
    // One frame for the request and one for the edit. A single frame would mean that the edit was
    // merged into the running one or lost.
    EXPECT_EQ(frames.size(), 2);
    EXPECT_EQ(view->Frame(), view->renderFrameSync()) << "the last frame shows the change";
}

// After a change to a few components the worker draws again only where they
// were and are; each such frame must be the one a whole drawing gives.
TEST(LabelView, FramesAfterSmallChangesEqualWholeDrawings)
{
    auto view = MakeView();
    view->PlaceLabel(800, 600);
    CLabelModel& label = view->Model();
    // Four rows of six, with the kind repeating every four: texts at 0, 4, 8, barcodes at 1, 5, 9,
    // boxes at 2, 6, 10 and ellipses at 3, 7, 11, and so on. The steps below pick their components
    // by these indexes, so a change here must keep the kinds in place.
    for (int i = 0; i < 24; ++i) {
        const float x = float(i % 6) * 11, y = float(i / 6) * 14;
        switch (i % 4) {
        case 0: label.AddText(x, y); break;
        case 1: label.AddBarcode(x, y); break;
        case 2: label.AddBox(x, y); break;
        default: label.AddEllipse(x, y); break;
        }
    }
    label.ClearSelection();
    // Gives the worker a whole frame that the partial drawings can build on.
    ShownFrame(*view);
    // Looks the component up at each call instead of keeping handles, since the steps reorder and
    // delete components.
    const auto handle = [&](int index) { return label.Component(index)->Component(); };
    const auto edited = [&](int index) { label.ComponentEdited(label.Component(index)); };
    // Reads the whole record, lets the caller change some fields and writes it back, so the other
    // attributes keep their values.
    const auto editBarcode = [&](int index, auto&& edit) {
        CodebarAttribBlock record {};
        elemiq::QVZ_GetCodebarAttrib(handle(index), &record);
        edit(record);
        elemiq::QVZ_SetCodebarAttrib(handle(index), record);
        edited(index);
    };
    struct Step {
        const char* name;
        std::function<void()> apply;
    };
    const Step steps[] = {
        { "a text moved over its neighbours",
            [&] {
                elemiq::QVZ_MoveTo(handle(0), 8, 3);
                edited(0);
            } },
        { "a text of two lines",
            [&] {
                elemiq::QVZ_SetContent(handle(4), QStringLiteral("Changed\nWy fjord"));
                edited(4);
            } },
        { "a readable line put above and far left",
            [&] {
                editBarcode(1, [](CodebarAttribBlock& r) {
                    r.Placement = 1;
                    r.Hor = -8.0f;
                    r.Ver = 3.0f;
                });
            } },
        { "a barcode's content",
            [&] {
                elemiq::QVZ_SetContent(handle(5), QStringLiteral("PLN-200001"));
                elemiq::QVZ_Encode(handle(5));
                edited(5);
            } },
        { "selected", [&] { label.Select(label.Component(2)); } },
        { "the selection cleared", [&] { label.ClearSelection(); } },
        { "a box turned",
            [&] {
                elemiq::QVZ_SetComponentAngle(handle(6), 0.7f);
                edited(6);
            } },
        { "a component brought to the top", [&] { label.MoveComponent(label.Component(3), 100); } },
        { "a component deleted",
            [&] {
                label.Select(label.Component(9));
                label.DeleteSelection();
            } },
        { "a component added", [&] { label.AddEllipse(30, 30); } },
        { "nothing", [] {} },
    };
    // The steps build on each other: each one changes the label and the frame left by the one
    // before, so their order is part of the test.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        ShownFrame(*view);
    }
}

// A label zoomed in beyond the client area, its components on a grid.
void FillZoomedIn(CLabelView& view)
{
    view.PlaceLabel(800, 600);
    CLabelModel& label = view.Model();
    for (int i = 0; i < 48; ++i) {
        const float x = float(i % 8) * 9, y = float(i / 8) * 12;
        switch (i % 4) {
        case 0: label.AddText(x, y); break;
        case 1: label.AddBarcode(x, y); break;
        case 2: label.AddBox(x, y); break;
        default: label.AddEllipse(x, y); break;
        }
    }
    label.Select(label.Component(5));
    for (int i = 0; i < 6; ++i)
        view.OnZoomIn();
    // A failure here only leaves this helper; the calling test goes on.
    ASSERT_TRUE(view.WaitForFrames());
}

// Components whose drawing reaches into the client pixels.
int ComponentsReaching(const RenderSnapshot& snapshot, const QRegion& clientPixels)
{
    int count = 0;
    for (elemiq::ComponentHandle handle : snapshot.components) {
        // The extent is relative to the label, so it is shifted by the label offset before it is
        // compared with client pixels.
        const QRect extent = elemiq::QVZ_GetDrawExtent(handle, snapshot.pixelsPerMmX, snapshot.pixelsPerMmY).pixels;
        count += clientPixels.intersects(extent.translated(snapshot.labelOffset)) ? 1 : 0;
    }
    return count;
}

// A scroll moves the kept frame and draws only the strip that came into
// view; every such frame must be the one a whole drawing gives.
TEST(LabelView, ScrolledFramesEqualWholeDrawings)
{
    auto view = MakeView();
    FillZoomedIn(*view);
    // Besides small and slanted steps there are the limits: 799 across or 599 up leaves one column
    // or row of the 800 x 600 frame to reuse, and 800 leaves none.
    const QPoint steps[] = { { 0, 10 }, { 0, -10 }, { 10, 0 }, { -10, 0 }, { 37, -41 }, { -3, 250 }, { 799, 0 },
        { 0, -599 }, { -800, 0 }, { 1, 1 } };
    for (ViewBackdrop backdrop : { ViewBackdrop::Plain, ViewBackdrop::CurrentOfMany }) {
        for (bool grid : { false, true }) {
            RenderSnapshot snapshot = view->TakeSnapshot();
            snapshot.backdrop = backdrop;
            snapshot.showGrid = grid;
            snapshot.band = QRect(20, 20, 200, 100);
            // One renderer serves all steps of a combination, because the frame it keeps from the
            // last call is what gets moved. The first call has no such frame and draws everything.
            LabelFrameRenderer renderer;
            renderer.Render(snapshot);
            for (const QPoint step : steps) {
                SCOPED_TRACE(testing::Message() << "scrolled by " << step.x() << ", " << step.y() << " grid " << grid
                                                << " backdrop " << int(backdrop));
                // Scrolling right or down moves the label left or up, so the step is subtracted.
                snapshot.labelOffset -= step;
                // The reference is drawn from scratch from the same snapshot. ASSERT ends the test
                // at the first difference, as later frames would start from the wrong one.
                ASSERT_EQ(renderer.Render(snapshot), RenderLabelFrame(snapshot));
            }
        }
    }

    // Through the view's worker, with a component moved in the same frame.
    const QPoint home = view->ScrollPosition();
    for (const QPoint step : steps) {
        SCOPED_TRACE(testing::Message() << "view scrolled by " << step.x() << ", " << step.y());
        view->SetScrollPosition(view->ScrollPosition() + step);
        ShownFrame(*view);
    }
    // Scroll and edit come before the next request: the place the component left has itself been
    // moved by the scroll, and both it and the new place must be drawn correctly.
    view->SetScrollPosition(home + QPoint(0, 30));
    CLabelModel& label = view->Model();
    elemiq::QVZ_MoveTo(label.Component(0)->Component(), 3, 4);
    label.ComponentEdited(label.Component(0));
    ShownFrame(*view);
}

// Components outside the client area are not drawn, and a scroll draws only
// those that reach into the strip that came into view.
TEST(LabelView, DrawsOnlyComponentsInView)
{
    auto view = MakeView();
    FillZoomedIn(*view);
    RenderSnapshot snapshot = view->TakeSnapshot();
    const QRect client(QPoint(0, 0), snapshot.clientSize);
    LabelFrameRenderer renderer;
    renderer.Render(snapshot);
    const int inView = ComponentsReaching(snapshot, client);
    // Without components out of view, the count that follows would prove nothing.
    ASSERT_LT(inView, int(snapshot.components.size())) << "some components lie outside the client area";
    EXPECT_EQ(renderer.ComponentsDrawn(), inView);

    const struct {
        const char* name;
        QPoint step;
    } scrolls[] = { { "down", { 0, 10 } }, { "up", { 0, -40 } }, { "right", { 25, 0 } }, { "left", { -60, 0 } } };
    for (const auto& scroll : scrolls) {
        SCOPED_TRACE(scroll.name);
        snapshot.labelOffset -= scroll.step;
        // The client area less the part the old frame still covers. Scrolling down by 10 moves the
        // old frame up by 10, which leaves the lowest 10 rows to draw.
        const QRegion cameIntoView = QRegion(client) - client.translated(-scroll.step);
        renderer.Render(snapshot);
        // A component that only partly reaches into the strip counts as well, even if the rest of
        // it was visible before. The offset adds up over the four scrolls.
        EXPECT_EQ(renderer.ComponentsDrawn(), ComponentsReaching(snapshot, cameIntoView));
        EXPECT_LT(renderer.ComponentsDrawn(), inView);
    }
}

TEST(LabelView, NoFramesWhilePaintingIsOff)
{
    auto view = MakeView();
    view->SetPaintEnabled(false);
    QSignalSpy frames(view.get(), &CLabelView::FrameShown);
    view->Model().AddBox(3, 3);
    // An explicit request must be held back just like the one caused by the new box.
    view->RequestRender();
    QTest::qWait(30);
    EXPECT_TRUE(frames.isEmpty());
    view->SetPaintEnabled(true);
    ASSERT_TRUE(view->WaitForFrames());
    // The change and the request made while painting was off come out as one frame, not one each.
    EXPECT_EQ(frames.size(), 1);
}

} // namespace
