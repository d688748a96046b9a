// The work area on the offscreen platform: its panes and their geometry,
// two-part labels, the current label, the rulers, the printer line, page
// setup through a scripted dialog, the save question on close, and the
// commands that run the other windows' dialogs.
#include "work_area_test_support.h"

#include "design_test_support.h"
#include "tests/support/file_size_limit.h"

#include "config/config_store.h"
#include "design/design_services.h"
#include "design/ruler_view.h"
#include "model/label_stream.h"
#include "platform/vocabra/vocabra.h"
#include "portlinq/portlinq.h"
#include "printing/job/print_session.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

using namespace pellanor;
using namespace design_test;

namespace {

// Tests compare this colour with pixel (1, 1) of a view's drawn frame. That pixel lies in the
// current label's border, and in a label that is not current it shows kBackdrop instead.
const QColor kCurrentFrameColor(200, 100, 50);
const QColor kBackdrop(100, 100, 100);

// The lookup goes through at(), so an index past the last pane throws instead of reading beyond
// the list.
QFrame* FrameOf(const CWorkAreaView& area, int index)
{
    return area.LabelPanes().at(static_cast<std::size_t>(index)).frame;
}

// Controls are found by object name, "idc_" followed by the number, and by widget type. findChild
// gives null when either does not match, and the callers dereference the result at once, so the id
// and the type must both be right.
template <class Widget>
Widget* Control(const CWorkAreaView& area, int id)
{
    return area.findChild<Widget*>(QStringLiteral("idc_%1").arg(id));
}

// The rulers take 20 pixels at the top and left and the strip takes 25 at the bottom, so the panes
// get 1000 - 20 = 980 by 700 - 20 - 25 = 655. The width is divided by the number of panes and
// rounded down: 980, 490, then 326 for three. Each frame starts where the previous one ends: 20,
// 346, 672. The label area is 20 pixels smaller than the view each way.
TEST(WorkAreaGeometry, PanesRulersAndStripInAClientOf1000By700)
{
    struct Case {
        int panes;
        std::vector<int> frameLefts;
        int paneWidth;
    };
    for (const Case& c : { Case { 1, { 20 }, 980 }, Case { 2, { 20, 510 }, 490 }, Case { 3, { 20, 346, 672 }, 326 } }) {
        SCOPED_TRACE(c.panes);
        const WorkAreaGeometry g = ComputeWorkAreaGeometry({ 1000, 700 }, c.panes);
        ASSERT_EQ(g.frames.size(), c.frameLefts.size());
        for (std::size_t i = 0; i < g.frames.size(); ++i)
            EXPECT_EQ(g.frames[i], QRect(c.frameLefts[i], 20, c.paneWidth, 655));
        EXPECT_EQ(g.viewSize, QSize(c.paneWidth, 655));
        EXPECT_EQ(g.labelArea, QSize(c.paneWidth - 20, 635));
        EXPECT_EQ(g.horzRuler, QRect(20, 0, 1000, 20));
        EXPECT_EQ(g.vertRuler, QRect(0, 20, 20, 655));
        EXPECT_EQ(g.strip, QRect(0, 675, 1000, 25));
        EXPECT_EQ(g.designButton, QRect(20, 675, 100, 25));
        EXPECT_EQ(g.tipButton, QRect(120, 675, 100, 25));
        EXPECT_EQ(g.printerModels, QRect(800, 676, 200, 24));
        EXPECT_EQ(g.printerState, QRect(220, 676, 200, 24));
    }
    // Three panes leave the last 2 pixels uncovered.
    EXPECT_EQ(ComputeWorkAreaGeometry({ 1000, 700 }, 3).frames.back().right(), 997);
    // A client too small for the strip gives empty panes, never negative ones.
    const WorkAreaGeometry tiny = ComputeWorkAreaGeometry({ 15, 30 }, 2);
    // Width 15 less the 20 of the ruler is -5, and height 30 less 20 and 25 is -15. Both must come
    // out as 0.
    EXPECT_EQ(tiny.viewSize, QSize(0, 0));
}

// Sweeping the width in steps of 5 passes through the narrow clients where the strip cannot hold
// all four controls at full size. There they may shrink to nothing, but they must neither get a
// negative width nor cover each other.
TEST(WorkAreaGeometry, NoTwoControlsOfTheStripOverlapAtAnyWidth)
{
    for (int width = 0; width <= 1400; width += 5) {
        SCOPED_TRACE(width);
        const WorkAreaGeometry g = ComputeWorkAreaGeometry({ width, 700 }, 1);
        const QRect controls[] = { g.designButton, g.tipButton, g.printerState, g.printerModels };
        for (std::size_t i = 0; i < std::size(controls); ++i) {
            EXPECT_GE(controls[i].width(), 0);
            for (std::size_t j = i + 1; j < std::size(controls); ++j)
                EXPECT_FALSE(controls[i].intersects(controls[j])) << i << " and " << j;
        }
        // The ruler beside the panes stops above the strip.
        EXPECT_FALSE(g.vertRuler.intersects(g.strip));
        // With room for both printer lines, the models line keeps to the right edge.
        if (width >= 620) {
            // The two buttons end at 220 and each printer line is 200 wide, so 220 + 200 + 200 =
            // 620 is the first width where both lines fit whole. QRect::right() is the last pixel
            // inside the rectangle, hence width - 1.
            EXPECT_EQ(g.printerModels.right(), width - 1);
        }
    }
}

class WorkArea : public WorkAreaFixture { };

// One work area grows from one pane to three, so frames that already stand must also move and
// shrink when a pane is added. The expected rectangles are computed from the area's actual size,
// which ties the widgets to ComputeWorkAreaGeometry rather than to a second set of numbers.
TEST_F(WorkArea, WidgetsStandWhereTheGeometrySaysWithOneToThreePanes)
{
    auto area = MakeWorkArea();
    for (int panes = 1; panes <= 3; ++panes) {
        SCOPED_TRACE(panes);
        if (panes > 1) {
            area->AddLabelPane();
            area->LayoutPanes();
        }
        const WorkAreaGeometry g = ComputeWorkAreaGeometry(area->size(), panes);
        ASSERT_EQ(area->PaneCount(), panes);
        for (int i = 0; i < panes; ++i) {
            EXPECT_EQ(FrameOf(*area, i)->geometry(), g.frames[static_cast<std::size_t>(i)]);
            // The view is a child of its frame, so its position is relative to the frame and stays
            // at (0, 0) whichever pane it is in.
            EXPECT_EQ(area->LabelViewAt(i)->geometry(), QRect(QPoint(0, 0), g.viewSize));
            EXPECT_EQ(area->LabelViewAt(i)->parentWidget(), FrameOf(*area, i));
            // Each label is centred in its view.
            const CLabelView* view = area->LabelViewAt(i);
            const QRect label(view->LabelOffset(), view->LabelRect().size());
            const QRect client = view->viewport()->rect();
            EXPECT_TRUE(client.contains(label)) << i;
            // Left and right margins may differ by one pixel, because an odd remainder cannot be
            // halved: 69 spare pixels give 34 on one side and 35 on the other.
            EXPECT_LE(std::abs(label.left() - (client.right() - label.right())), 1) << i;
        }
        EXPECT_EQ(area->HorzRuler()->geometry(), g.horzRuler);
        EXPECT_EQ(area->VertRuler()->geometry(), g.vertRuler);
        EXPECT_EQ(Control<QLabel>(*area, 1156)->geometry(), g.strip);
        EXPECT_EQ(Control<QPushButton>(*area, 1158)->geometry(), g.designButton);
        EXPECT_EQ(Control<QPushButton>(*area, 1157)->geometry(), g.tipButton);
        EXPECT_EQ(Control<QLabel>(*area, 1162)->geometry(), g.printerModels);
        EXPECT_EQ(Control<QLabel>(*area, 1267)->geometry(), g.printerState);
    }
    EXPECT_EQ(Control<QPushButton>(*area, 1158)->text(), Lang_Text(45014));
    EXPECT_EQ(Control<QPushButton>(*area, 1157)->text(), Lang_Text(45015));
    EXPECT_EQ(Control<QLabel>(*area, 1267)->text(), Lang_Text(40217));
    // The tip view is there but never shown.
    ASSERT_NE(area->TipsView(), nullptr);
    EXPECT_FALSE(area->TipsView()->isVisible());
    // The background around the panes.
    const QImage shot = area->grab().toImage();
    // The loop above leaves three panes, whose last frame starts at 672 and is 326 wide. Column
    // 998 is therefore the first one that no frame covers, and the area's own background shows
    // there.
    EXPECT_EQ(shot.pixelColor(998, 300), QColor(200, 200, 200)) << "the 2 uncovered pixels";
}

TEST_F(WorkArea, ViewIdsGrowAcrossWorkAreasAndAreNeverReused)
{
    // This call reports the next number without using it up, since the first view made afterwards
    // carries exactly this id. A frame's id is its view's id plus 200.
    const int first = NextLabelViewId();
    auto one = MakeWorkArea();
    auto two = MakeWorkArea();
    EXPECT_EQ(one->LabelViewAt(0)->objectName(), QStringLiteral("idc_%1").arg(first));
    EXPECT_EQ(FrameOf(*one, 0)->objectName(), QStringLiteral("idc_%1").arg(first + 200));
    EXPECT_EQ(two->LabelViewAt(0)->objectName(), QStringLiteral("idc_%1").arg(first + 1));
    EXPECT_EQ(FrameOf(*two, 0)->objectName(), QStringLiteral("idc_%1").arg(first + 201));
    // The first call takes first + 2 for the new pane, the second call removes that pane, and the
    // third has to take first + 3. Destroying a whole work area gives no number back either, so
    // the last one made gets first + 4.
    one->SetTwoPart(1);
    one->SetTwoPart(0);
    one->SetTwoPart(1);
    EXPECT_EQ(one->LabelViewAt(1)->objectName(), QStringLiteral("idc_%1").arg(first + 3))
        << "the removed pane's id is not given again";
    one.reset();
    auto three = MakeWorkArea();
    EXPECT_EQ(three->LabelViewAt(0)->objectName(), QStringLiteral("idc_%1").arg(first + 4));
}

TEST_F(WorkArea, TwoPartPageGivesTwoPanesAndOnePartTakesTheSecondAway)
{
    auto area = MakeWorkArea();
    PageAttribBlock page = PageOf(area->LabelViewAt(0));
    // A width of 50 marks the page, so the checks below can tell that the new second label
    // received the whole page and not just the two-part flag.
    page.LabelSizeWidth = page.PageSizeWidth = 50;
    page.TwoPart = 1;
    area->ApplyPage(page);
    ASSERT_EQ(area->PaneCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(PageOf(area->LabelViewAt(i)).PageSizeWidth, 50.0f);
        EXPECT_EQ(PageOf(area->LabelViewAt(i)).TwoPart, 1);
        EXPECT_EQ(FrameOf(*area, i)->width(), 490);
    }
    EXPECT_EQ(area->CurrentLabelView(), area->LabelViewAt(0)) << "the first label is current from the start";

    // The second label's flag is cleared before its pane goes.
    int secondFlagWhenRemoved = -1;
    CLabelView* second = area->LabelViewAt(1);
    // The view itself is the connection's context object, so the connection ends with the view and
    // the lambda cannot run on a destroyed one.
    QObject::connect(
        &second->Document(), &LabelDocument::Changed, second, [&] { secondFlagWhenRemoved = PageOf(second).TwoPart; });
    // A QPointer turns null when its object is destroyed. Checking it straight after
    // SetTwoPart(0), with no event loop in between, requires that the view is deleted at once and
    // not left for a later deletion.
    QPointer<CLabelView> watch(second);
    area->SetTwoPart(0);
    EXPECT_TRUE(watch.isNull());
    ASSERT_EQ(area->PaneCount(), 1);
    EXPECT_EQ(secondFlagWhenRemoved, 0);
    EXPECT_EQ(PageOf(area->LabelViewAt(0)).TwoPart, 0);
    EXPECT_EQ(area->CurrentLabelView(), area->LabelViewAt(0));
    EXPECT_EQ(FrameOf(*area, 0)->width(), 980);

    // Asking for what is there already does not even lay out.
    for (int twoPart : { 0, 1 }) {
        // For the value 1 the second pane is first really added; the call under test is the
        // repeated one below. The marker text goes into the placeholder label between the two, so
        // a repeat that writes that label again would be noticed.
        if (twoPart == 1)
            area->SetTwoPart(1);
        const int panes = area->PaneCount();
        auto* placeholder = Control<QLabel>(*area, 1003);
        placeholder->setText(QStringLiteral("not laid out"));
        area->SetTwoPart(twoPart);
        EXPECT_EQ(area->PaneCount(), panes);
        EXPECT_EQ(placeholder->text(), QStringLiteral("not laid out"));
    }
}

// The worker's frame of a view, once every requested frame is drawn.
QImage FrameOfView(CLabelView* view)
{
    // A wait that fails is recorded but does not stop here, so the caller still gets the latest
    // frame and its pixel check runs as well.
    EXPECT_TRUE(view->WaitForFrames());
    return view->Frame();
}

// Three things must follow a press together: the current view, the drawn border, and the label
// that page setup edits. Pressing the second label also has to redraw the first, otherwise two
// labels would look current.
TEST_F(WorkArea, APressMakesItsLabelCurrentAndPageSetupActsOnIt)
{
    auto area = MakeWorkArea();
    PageAttribBlock twoPart = PageOf(area->LabelViewAt(0));
    twoPart.TwoPart = 1;
    area->ApplyPage(twoPart);
    CLabelView* first = area->LabelViewAt(0);
    CLabelView* second = area->LabelViewAt(1);
    QTest::mouseClick(first->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(area->CurrentLabelView(), first);
    EXPECT_EQ(FrameOfView(first).pixelColor(1, 1), kCurrentFrameColor);

    QTest::mouseClick(second->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(area->CurrentLabelView(), second);
    EXPECT_EQ(FrameOfView(second).pixelColor(1, 1), kCurrentFrameColor);
    EXPECT_EQ(FrameOfView(first).pixelColor(1, 1), kBackdrop) << "the first loses its frame";

    std::vector<float> widthsSeen;
    // This hook stands in for the dialog. It gets the setup by reference, notes the width it was
    // opened with, changes it to 40 and answers OK. It leaves applyToAll alone, so the first label
    // must keep its width.
    LabelHooks().pageSetup = [&](LabelPageSetup& setup, QWidget*) {
        widthsSeen.push_back(setup.page.PageSizeWidth);
        setup.page.LabelSizeWidth = setup.page.PageSizeWidth = 40;
        return true;
    };
    PageAttribBlock page = PageOf(second);
    // The width 33 is given to the second label alone, so seeing 33 in the hook proves that the
    // dialog was opened with the second label's page.
    page.LabelSizeWidth = page.PageSizeWidth = 33;
    second->SetPageAttrib(page);
    area->OnPageSetup();
    EXPECT_EQ(widthsSeen, std::vector<float> { 33.0f });
    EXPECT_EQ(PageOf(second).PageSizeWidth, 40.0f);
    EXPECT_NE(PageOf(first).PageSizeWidth, 40.0f);
}

// Page setup needs a current label even when nobody has pressed one. The third case is the
// delicate one: the pressed second label disappears when a file of one label is opened, and the
// current label must move to the one that is left.
TEST_F(WorkArea, TheLabelShownTakesPageSetupBeforeAnyPress)
{
    // A file of one label, to open where the second of two labels was pressed.
    const QString onePath = PathIn(QStringLiteral("one.PVX"));
    // The work area that writes the file is a temporary and is gone after this statement; only the
    // file on disk is used later.
    ASSERT_TRUE(MakeWorkArea()->WriteXmlContainer(onePath));
    struct Case {
        const char* name;
        int twoPart;
        bool openAfterPressingTheSecond;
    };
    for (const Case& c : { Case { "new label", 0, false }, Case { "new two-part label", 1, false },
             Case { "opened over a pressed second label", 1, true } }) {
        SCOPED_TRACE(c.name);
        auto area = MakeWorkArea();
        PageAttribBlock page = PageOf(area->LabelViewAt(0));
        page.TwoPart = c.twoPart;
        area->ApplyPage(page);
        if (c.openAfterPressingTheSecond) {
            QTest::mouseClick(area->LabelViewAt(1)->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
            area->OpenLabelFile(onePath, 0);
            ASSERT_EQ(area->PaneCount(), 1);
        }
        // The first label is told apart by its width.
        PageAttribBlock first = PageOf(area->LabelViewAt(0));
        first.LabelSizeWidth = first.PageSizeWidth = 33;
        area->LabelViewAt(0)->SetPageAttrib(first);
        std::vector<float> widthsSeen;
        // Returning false cancels the dialog, so this hook only records which page it was offered
        // and no label or setting changes.
        LabelHooks().pageSetup = [&](LabelPageSetup& setup, QWidget*) {
            widthsSeen.push_back(setup.page.PageSizeWidth);
            return false;
        };
        area->OnPageSetup();
        EXPECT_EQ(widthsSeen, std::vector<float> { 33.0f });
    }
}

// Both rulers belong to the work area and not to a pane, so positions from the second view must be
// converted twice: from the viewport to the area, then to the ruler, which starts 20 pixels in. A
// point 510 pixels from the area's left edge is at 490 on the horizontal ruler.
TEST_F(WorkArea, RulersReadTheSecondLabelInTheirOwnPixels)
{
    auto area = MakeWorkArea();
    area->SetTwoPart(1);
    CLabelView* second = area->LabelViewAt(1);
    // Moving the label away from its centred place makes the expected zero follow the label itself
    // and not some fixed point of the pane.
    second->PlaceLabel(300, 300);
    // The label's top-left corner, where both rulers put their zero.
    const QPoint corner = second->viewport()->mapTo(area.get(), second->LabelOffset());
    EXPECT_GT(corner.x(), 510);
    EXPECT_EQ(area->HorzRuler()->Origin().x(), corner.x() - 20);
    EXPECT_EQ(area->VertRuler()->Origin().y(), corner.y() - 20);

    QTest::mouseMove(second->viewport(), QPoint(10, 12));
    const QPoint mouse = second->viewport()->mapTo(area.get(), QPoint(10, 12));
    EXPECT_EQ(area->HorzRuler()->Marker().x(), mouse.x() - 20);
    EXPECT_EQ(area->VertRuler()->Marker().y(), mouse.y() - 20);
}

UsbPrinterInfo Printer(const char16_t* model, int dpi)
{
    // The structure starts out zeroed and only the characters of the name are copied, without the
    // terminator. The remaining zeros end the string, so the name must be shorter than the model
    // array.
    UsbPrinterInfo printer {};
    std::char_traits<char16_t>::copy(printer.model, model, std::char_traits<char16_t>::length(model));
    printer.dpi = dpi;
    return printer;
}

TEST_F(WorkArea, TheBottomStripFollowsALanguageSwitch)
{
    auto area = MakeWorkArea();
    // The printers are reported before the switch and not again afterwards, so the work area has
    // to remember them to build the models line in the new language.
    area->ShowPrinterModels({ Printer(u"PX-40", 203) });
    const QString before = Lang_CurrentLanguage();
    // The language is shared by the whole process. The guard puts it back even when a check ends
    // the test early, so later tests see the language they started with.
    const auto restore = qScopeGuard([&] { Lang_LoadLanguage(before); });
    for (const char* language : { "English", "Chinese" }) {
        SCOPED_TRACE(language);
        Lang_LoadLanguage(QString::fromLatin1(language));
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers the event before it returns, so the texts can be checked right away.
        // The expected texts are read after the switch and are therefore in the new language too.
        QCoreApplication::sendEvent(area.get(), &change);
        EXPECT_EQ(Control<QPushButton>(*area, 1158)->text(), Lang_Text(45014));
        EXPECT_EQ(Control<QPushButton>(*area, 1157)->text(), Lang_Text(45015));
        EXPECT_EQ(Control<QLabel>(*area, 1267)->text(), Lang_Text(40217));
        EXPECT_EQ(Control<QLabel>(*area, 1162)->text(), Lang_Text(40205) + QStringLiteral(":PX-40-203DPI"));
    }
}

TEST_F(WorkArea, PrinterLineShowsEveryPrinterAndLabelsTakeTheFirstResolution)
{
    auto area = MakeWorkArea();
    area->SetTwoPart(1);
    auto* line = Control<QLabel>(*area, 1162);
    EXPECT_EQ(line->text(), Lang_Text(40204));
    for (CLabelView* view : area->LabelViews()) {
        PageAttribBlock page = PageOf(view);
        page.DPI = 600;
        view->SetPageAttrib(page);
    }
    area->ShowPrinterModels({});
    EXPECT_EQ(line->text(), Lang_Text(40204));
    // The dots per millimetre are the resolution divided by 25.4 and rounded: 600 gives 24, 300
    // gives 12 and 203 gives 8.
    EXPECT_EQ(area->LabelViewAt(0)->DotsPerMm(), 24) << "no printer: the labels keep their resolution";

    area->ShowPrinterModels({ Printer(u"QL-203", 203), Printer(u"QL-300", 300) });
    // Each printer adds a colon, its model, a hyphen and its resolution with "DPI", in the order
    // reported. The same order decides the labels' resolution: 203 comes first, so the 300 of the
    // second printer is only shown.
    EXPECT_EQ(line->text(), Lang_Text(40205) + QStringLiteral(":QL-203-203DPI:QL-300-300DPI"));
    for (CLabelView* view : area->LabelViews()) {
        EXPECT_EQ(PageOf(view).DPI, 203);
        EXPECT_EQ(view->DotsPerMm(), 8);
    }
}

// A printer reported with a resolution page setup does not offer (a faulty
// printer entry) gives no label its resolution; the next printer with one
// does.
TEST_F(WorkArea, LabelsNeverTakeAResolutionPageSetupDoesNotOffer)
{
    auto area = MakeWorkArea();
    area->SetTwoPart(1);
    for (CLabelView* view : area->LabelViews()) {
        PageAttribBlock page = PageOf(view);
        page.DPI = 300;
        view->SetPageAttrib(page);
    }
    // The values cover a tiny and a huge number, zero, a negative, a near miss next to the
    // accepted 203, and a plausible but unsupported 1200. A plain range check would let 202
    // through, so the resolution has to be compared with the offered ones.
    for (int dpi : { 3, 999999999, 0, -203, 202, 1200 }) {
        SCOPED_TRACE(dpi);
        area->ShowPrinterModels({ Printer(u"Faulty", dpi), Printer(u"QL-600", 600) });
        for (CLabelView* view : area->LabelViews()) {
            // The labels keep the 300 they had, at 12 dots per millimetre: neither the first
            // printer's value nor the 600 of the printer after it is expected here.
            EXPECT_EQ(PageOf(view).DPI, 300);
            EXPECT_EQ(view->DotsPerMm(), 12);
        }
    }
    // The labels stand at 300 when this loop starts, so 300 comes last. Each pass then needs a
    // real change, and none can succeed just because the value was already there.
    for (int dpi : { 200, 203, 600, 300 }) {
        area->ShowPrinterModels({ Printer(u"Good", dpi) });
        for (CLabelView* view : area->LabelViews())
            EXPECT_EQ(PageOf(view).DPI, dpi);
    }
}

class WorkAreaPageSetup : public WorkAreaFixture {
protected:
    // A two-label work area whose first label is current; the dialog sets
    // the page below, a picture and a connection.
    void SetUp() override
    {
        WorkAreaFixture::SetUp();
        MakeArea();
        // The page starts as a copy of a real label's page, so the fields not set below keep
        // values that a label accepts.
        chosen_ = PageOf(area_->LabelViewAt(0));
        // The sizes and shifts have fractions, and one shift is negative, so that the tests can
        // see how they are cut to whole numbers for the settings.
        chosen_.LabelSizeWidth = chosen_.PageSizeWidth = 72.9f;
        chosen_.LabelSizeHeight = chosen_.PageSizeHeight = 40.6f;
        chosen_.PageSizeWidthPI = 80.7f;
        chosen_.PageSizeHeightPI = 50.2f;
        chosen_.ReferenceX = -1.8f;
        chosen_.ReferenceY = 2.9f;
        chosen_.DPI = 300;
        chosen_.GapSize = 3;
        chosen_.PageType = 2;
        chosen_.PrintMode1 = 0;
        chosen_.Speed = 5;
        chosen_.Density = 9;
        chosen_.PageDir = 0;
        chosen_.CutterMode = 1;
        chosen_.CutterNum = 4;
        chosen_.TwoPart = 1;
        chosen_.HaveBackgroundImage = 1;
        picture_ = design_test::PngBytes(Qt::red);
        // The page block carries the picture's size in bytes apart from the picture itself, so the
        // two must be kept equal if the picture is changed.
        chosen_.BackgroundImageSize = static_cast<std::int32_t>(picture_.size());
    }
    void TearDown() override
    {
        // The work area must go before the base class takes the fixture down, because the views
        // are still alive until this point.
        area_.reset();
        WorkAreaFixture::TearDown();
    }
    // Gives a test a fresh pair of labels, so it can be called again within a loop. The modified
    // marks are cleared last, after the second pane was added and the first activated, so that a
    // mark seen later comes from the step under test.
    void MakeArea()
    {
        area_ = MakeWorkArea();
        area_->SetTwoPart(1);
        area_->OnLabelViewActivate(area_->LabelViewAt(0));
        for (CLabelView* view : area_->LabelViews())
            view->Model().SetModified(0);
    }
    void ScriptDialog(bool ok, int applyToAll)
    {
        // The answer and applyToAll are copied when the dialog is scripted, but chosen_ is read
        // through this when the dialog runs. A test can therefore change chosen_ and run page
        // setup again without scripting it anew. The setup is filled in even for Cancel, so a
        // cancelled dialog has something that must be thrown away.
        LabelHooks().pageSetup = [this, ok, applyToAll](LabelPageSetup& setup, QWidget*) {
            setup.page = chosen_;
            setup.pictures[PAGE_IMAGE_BACKGROUND] = picture_;
            setup.connections.resize(1);
            setup.applyToAll = applyToAll;
            return ok;
        };
    }

    std::unique_ptr<CWorkAreaView> area_;
    PageAttribBlock chosen_ {};
    std::vector<std::uint8_t> picture_;
};

TEST_F(WorkAreaPageSetup, OkStoresTheWholeNumbersAndMarksTheChangedLabels)
{
    for (int applyToAll : { 0, 1 }) {
        SCOPED_TRACE(applyToAll);
        MakeArea();
        ScriptDialog(true, applyToAll);
        area_->OnPageSetup();
        ASSERT_EQ(area_->PaneCount(), 2);
        CLabelView* first = area_->LabelViewAt(0);
        CLabelView* second = area_->LabelViewAt(1);
        EXPECT_FLOAT_EQ(PageOf(first).PageSizeWidth, 72.9f);
        EXPECT_EQ(first->Model().PageImages()[PAGE_IMAGE_BACKGROUND], picture_);
        EXPECT_EQ(first->Model().Connections().size(), 1u);
        EXPECT_EQ(first->IsModified(), 1);
        // The two labels start unmodified, so the second one's mark must equal applyToAll: 0 when
        // the page went to the current label alone, 1 when it was copied over.
        EXPECT_EQ(second->IsModified(), applyToAll);
        EXPECT_EQ(PageOf(second).PageSizeWidth == 72.9f, applyToAll == 1);
        EXPECT_EQ(second->Model().PageImages()[PAGE_IMAGE_BACKGROUND] == picture_, applyToAll == 1);
        EXPECT_TRUE(second->Model().Connections().empty()) << "connections stay each label's own";

        // The settings hold whole numbers with the fraction cut off, not rounded: 72.9 becomes 72
        // and 2.9 becomes 2. Cutting goes towards zero, so -1.8 becomes -1 and not -2. The label
        // itself keeps 72.9.
        EXPECT_EQ(Cfg_GetPageWidth(), 72);
        EXPECT_EQ(Cfg_GetPageHeight(), 40);
        EXPECT_EQ(Cfg_GetPageWidthPI(), 80);
        EXPECT_EQ(Cfg_GetPageHeightPI(), 50);
        EXPECT_EQ(Cfg_GetPrintShiftX(), -1);
        EXPECT_EQ(Cfg_GetPrintShiftY(), 2);
        EXPECT_EQ(Cfg_GetDPI(), 300);
        EXPECT_EQ(Cfg_GetGap(), 3);
        EXPECT_EQ(Cfg_GetPageType(), 2);
        EXPECT_EQ(Cfg_GetPrintMode1(), 0);
        EXPECT_EQ(Cfg_GetSpeed(), 5);
        EXPECT_EQ(Cfg_GetDensity(), 9);
        EXPECT_EQ(Cfg_GetPagePI(), 0);
    }
}

TEST_F(WorkAreaPageSetup, ASettingsFileOfTheFifteenKeysInTheirOrder)
{
    ScriptDialog(true, 0);
    // The old file is removed so that the keys are written anew. In a file that already had them,
    // their order could come from an earlier write.
    QFile::remove(SettingsPath());
    area_->OnPageSetup();
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    // The keys outside the page-size group follow each other as written.
    qsizetype at = 0;
    for (const char* tag : { "<DPI>", "<Gap>", "<PageType>", "<PrintMode1>", "<Speed>", "<Density>", "<PagePI>",
             "<PrintShiftX>", "<PrintShiftY>", "<CutterMode>", "<CutterNum>" }) {
        // Each search starts at the previous hit, so a key that stands too early is not found and
        // gives -1, which fails the check. The maximum below keeps the position after such a miss,
        // so the remaining keys are still checked from a valid place.
        const qsizetype found = xml.indexOf(tag, at);
        EXPECT_GE(found, at) << tag;
        at = std::max(at, found);
    }
}

// The scripted dialog returns a changed page, a picture and apply to all before it is cancelled.
// That makes any value that slips through visible, in either label or in the settings.
TEST_F(WorkAreaPageSetup, CancelChangesNothing)
{
    ScriptDialog(false, 1);
    const PageAttribBlock before = PageOf(area_->LabelViewAt(0));
    const int storedWidth = Cfg_GetPageWidth();
    area_->OnPageSetup();
    // Comparing the whole block by its bytes covers all its fields, including those the scripted
    // page does not set.
    EXPECT_EQ(std::memcmp(&before, &PageOf(area_->LabelViewAt(0)), sizeof before), 0);
    EXPECT_TRUE(area_->LabelViewAt(0)->Model().PageImages()[PAGE_IMAGE_BACKGROUND].empty());
    EXPECT_EQ(area_->LabelViewAt(0)->IsModified(), 0);
    EXPECT_EQ(area_->LabelViewAt(1)->IsModified(), 0);
    EXPECT_EQ(Cfg_GetPageWidth(), storedWidth);
}

TEST_F(WorkAreaPageSetup, TheTwoPartFlagAddsAndRemovesTheSecondPane)
{
    chosen_.TwoPart = 0;
    ScriptDialog(true, 0);
    area_->OnPageSetup();
    EXPECT_EQ(area_->PaneCount(), 1);
    // The scripted dialog from above is still in place and reads chosen_ when it runs, so changing
    // the flag here is enough for the second pass.
    chosen_.TwoPart = 1;
    area_->OnPageSetup();
    EXPECT_EQ(area_->PaneCount(), 2);
    EXPECT_EQ(FrameOf(*area_, 1)->x(), 510);

    // Set up on the second label without the flag, the second label itself
    // goes; the first takes its page only with apply to all.
    chosen_.TwoPart = 0;
    for (int applyToAll : { 0, 1 }) {
        // The first label gets a width of 50 in each pass, so a 72.9 found there afterwards can
        // only have come from this pass's page setup.
        PageAttribBlock other = PageOf(area_->LabelViewAt(0));
        other.LabelSizeWidth = other.PageSizeWidth = 50;
        area_->LabelViewAt(0)->SetPageAttrib(other);
        // The second pane has to be made again in each pass, because the page setup of the pass
        // before took it away. It is then activated so that page setup starts from the label that
        // is about to go.
        area_->SetTwoPart(1);
        area_->OnLabelViewActivate(area_->LabelViewAt(1));
        ScriptDialog(true, applyToAll);
        area_->OnPageSetup();
        ASSERT_EQ(area_->PaneCount(), 1);
        EXPECT_EQ(area_->CurrentLabelView(), area_->LabelViewAt(0));
        EXPECT_EQ(PageOf(area_->LabelViewAt(0)).PageSizeWidth == 72.9f, applyToAll == 1);
        // The settings take the chosen page in both passes, even when the label it was set up on
        // has been removed and the remaining one did not take it.
        EXPECT_EQ(Cfg_GetPageWidth(), 72);
    }
}

// A close question table: what was modified, the answer, the save dialog.
class WorkAreaClose : public WorkAreaFixture {
protected:
    // Both labels are filled and marked as modified, which gives four components in all. The tests
    // compare with that total to see whether the labels were kept or emptied.
    void ModifyBoth(CWorkAreaView& area)
    {
        area.SetTwoPart(1);
        for (CLabelView* view : area.LabelViews()) {
            FillLabel(view->Model(), 40, 30, 2);
            view->Model().SetModified(1);
        }
    }
    static int Components(const CWorkAreaView& area)
    {
        int count = 0;
        for (CLabelView* view : area.LabelViews())
            count += view->Model().ComponentCount();
        return count;
    }
};

TEST_F(WorkAreaClose, AnUnmodifiedWorkAreaClosesWithoutAQuestion)
{
    auto area = MakeWorkArea();
    FillLabel(area->LabelViewAt(0)->Model(), 40, 30, 2);
    // The mark is cleared after filling, so the label has content but nothing to save. Closing
    // must depend on the mark and not on whether the label is empty.
    area->LabelViewAt(0)->Model().SetModified(0);
    EXPECT_EQ(area->CanCloseLabels(), 1);
    EXPECT_TRUE(prompts_.questions.isEmpty());
    EXPECT_EQ(Components(*area), 0) << "the labels are closed";
}

// Closing may go ahead, with result 1, after No or after a save that worked. When the question or
// the save dialog is cancelled, or the write fails, the result is 0 and the labels, their marks,
// the title and the path must all be as before.
TEST_F(WorkAreaClose, AnswersAndSaves)
{
    struct Case {
        const char* name;
        UiPrompts::Answer answer;
        QString savePath; // empty: the save dialog is cancelled
        bool failWrite;
        int result;
    };
    const Case cases[] = {
        { "No", UiPrompts::Answer::No, {}, false, 1 },
        { "Yes, saved", UiPrompts::Answer::Yes, PathIn(QStringLiteral("closed")), false, 1 },
        { "Yes, dialog cancelled", UiPrompts::Answer::Yes, {}, false, 0 },
        { "Yes, the write fails", UiPrompts::Answer::Yes, PathIn(QStringLiteral("full")), true, 0 },
        { "Cancel", UiPrompts::Answer::Cancel, {}, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto area = MakeWorkArea();
        ModifyBoth(*area);
        area->SetTitle(QStringLiteral("标签1"));
        prompts_.questions.clear();
        prompts_.shown.clear();
        prompts_.closeAnswer = c.answer;
        prompts_.savePath = c.savePath;
        int result = -1;
        if (c.failWrite) {
            // The limit of 64 bytes makes the write fail partway. It is confined to this block, so
            // it is lifted again before the checks and before the next case.
            const FileSizeLimit limit(64);
            result = area->CanCloseLabels();
        } else {
            result = area->CanCloseLabels();
        }
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(prompts_.questions.size(), 1);
        // The prompt recorder joins the window title and the question text with a bar, so one
        // comparison covers both.
        EXPECT_EQ(prompts_.questions.front(), QStringLiteral("Pellanor|") + Lang_Text(40048));
        if (result == 0) {
            EXPECT_EQ(Components(*area), 4) << "the labels stay";
            EXPECT_EQ(area->LabelViewAt(0)->IsModified(), 1);
            EXPECT_EQ(area->LabelViewAt(1)->IsModified(), 1);
            EXPECT_EQ(area->Title(), QStringLiteral("标签1"));
            EXPECT_TRUE(area->Path().isEmpty());
        } else {
            EXPECT_EQ(Components(*area), 0);
            EXPECT_EQ(area->LabelViewAt(0)->IsModified(), 0);
        }
        if (c.failWrite) {
            EXPECT_TRUE(prompts_.shown.contains(Lang_Text(kTextSaveFailed)));
            // A failed write must not leave a cut-off file behind under the chosen name.
            EXPECT_FALSE(QFile::exists(c.savePath + QStringLiteral(".PVX")));
        }
        if (c.answer == UiPrompts::Answer::Yes && result == 1) {
            EXPECT_TRUE(QFile::exists(c.savePath + QStringLiteral(".PVX")));
            // The save path was given without an extension. The save adds ".PVX", and the title
            // takes the resulting file name without its folder.
            EXPECT_EQ(area->Title(), QStringLiteral("closed.PVX"));
        }
    }
}

// A print job the test ends by hand.
class FakePrintSession final : public PrintSession {
public:
    explicit FakePrintSession(std::vector<std::string>* log) : log_(log) { }
    bool IsRunning() const override { return running; }
    void Cancel() override { log_->push_back("cancel"); }
    void WaitFinished() override
    {
        log_->push_back("wait");
        running = false;
    }
    bool running = true;

private:
    std::vector<std::string>* log_;
};

TEST_F(WorkArea, OnePrintJobAtATimeAndClosingEndsIt)
{
    auto area = MakeWorkArea();
    area->SetTwoPart(1);
    std::vector<std::string> log;
    std::vector<std::size_t> labelCounts;
    FakePrintSession* session = nullptr;
    // The work area takes ownership of the returned job. The plain pointer kept in session is for
    // ending the job by hand and is valid only as long as the work area still holds that job.
    LabelHooks().print = [&](QWidget* workArea, const std::vector<CLabelModel*>& labels) {
        EXPECT_EQ(workArea, area.get());
        labelCounts.push_back(labels.size());
        auto job = std::make_unique<FakePrintSession>(&log);
        session = job.get();
        return std::unique_ptr<PrintSession>(std::move(job));
    };
    area->OnPrint();
    area->OnPrint();
    EXPECT_EQ(labelCounts, std::vector<std::size_t> { 2 }) << "refused while the first runs";
    // Once the job reports that it is no longer running, the next print is accepted although
    // nobody cancelled or waited for the old one. The hook has then been called twice for three
    // print commands.
    session->running = false;
    area->OnPrint();
    EXPECT_EQ(labelCounts.size(), 2u);

    // Cancel in the question leaves the job alone; closing ends it.
    area->LabelViewAt(0)->Model().SetModified(1);
    prompts_.closeAnswer = UiPrompts::Answer::Cancel;
    EXPECT_EQ(area->CanCloseLabels(), 0);
    EXPECT_TRUE(log.empty());
    prompts_.closeAnswer = UiPrompts::Answer::No;
    EXPECT_EQ(area->CanCloseLabels(), 1);
    // The order matters: the job is told to stop first and waited for second. Waiting first would
    // last until the whole job had been printed.
    EXPECT_EQ(log, (std::vector<std::string> { "cancel", "wait" }));
    EXPECT_EQ(area->RunningPrint(), nullptr);

    // Taking a label away ends the job over it first.
    area->OnPrint();
    log.clear();
    // The job was given pointers to both label models, so it has to be finished before one of them
    // is destroyed.
    area->SetTwoPart(0);
    EXPECT_EQ(log, (std::vector<std::string> { "cancel", "wait" }));
    area->SetTwoPart(1);

    // A work area destroyed while it prints waits for its job first.
    area->OnPrint();
    log.clear();
    // Besides testing the destructor, the explicit reset destroys the work area and its job while
    // the log still exists. The log was declared later and would otherwise be destroyed first.
    area.reset();
    EXPECT_EQ(log, (std::vector<std::string> { "cancel", "wait" }));
}

TEST_F(WorkArea, DialogsOfTheOtherWindowsRunPerLabelOrOnce)
{
    auto area = MakeWorkArea();
    area->SetTwoPart(1);
    std::vector<CLabelModel*> databaseLabels;
    LabelHooks().databaseSettings = [&](CLabelModel& label, QWidget*) {
        databaseLabels.push_back(&label);
        // The label is added before the count is tested, so the first call sees 1 and returns
        // false and the second sees 2 and returns true. Only the second label may then be marked
        // as modified, and cancelling the first must not stop the second from being asked.
        return databaseLabels.size() == 2; // Cancel for the first, OK for the second
    };
    int downloads = 0, upgrades = 0;
    LabelHooks().downloadTemplate = [&](QWidget*) { ++downloads; };
    LabelHooks().printerUpgrade = [&](QWidget*) { ++upgrades; };
    for (CLabelView* view : area->LabelViews())
        view->Model().SetModified(0);
    area->OnDatabaseSettings();
    area->OnDownloadTemplate();
    area->OnPrinterUpgrade();
    EXPECT_EQ(databaseLabels, area->LabelModels());
    EXPECT_EQ(area->LabelViewAt(0)->IsModified(), 0);
    EXPECT_EQ(area->LabelViewAt(1)->IsModified(), 1);
    // Downloading a template runs its dialog once for each of the two labels, while the printer
    // upgrade concerns no single label and runs once.
    EXPECT_EQ(downloads, 2);
    EXPECT_EQ(upgrades, 1);
}

TEST_F(WorkArea, ASmallClientKeepsEachViewsLastScale)
{
    auto area = MakeWorkArea();
    area->SetTwoPart(1);
    const float scale = area->LabelViewAt(1)->PixelsPerMmX();
    ASSERT_GT(scale, 0.0f);
    // At 30 by 40 the two panes are 5 pixels wide, from (30 - 20) / 2, and have no height, since
    // 40 - 20 - 25 is negative. No scale can be worked out from that, so the views must keep the
    // last usable one instead of falling to zero.
    area->resize(30, 40);
    QCoreApplication::processEvents();
    area->LayoutPanes();
    for (CLabelView* view : area->LabelViews()) {
        EXPECT_FLOAT_EQ(view->PixelsPerMmX(), scale);
        EXPECT_GT(view->PixelsPerMmY(), 0.0f);
    }
}

} // namespace

// Editing commands reach every label of a two-part work area.
TEST_F(WorkArea, EditingCommandsReachEveryLabelView)
{
    auto area = MakeWorkArea();
    PageAttribBlock page = PageOf(area->LabelViewAt(0));
    page.TwoPart = 1;
    area->ApplyPage(page);
    ASSERT_EQ(area->PaneCount(), 2);
    // Each row pairs a command of the work area with the tool both views must report after it. The
    // select tool comes last, so both views are left in selection mode for the cut below.
    const struct {
        void (CWorkAreaView::*command)();
        int tool;
    } tools[] = {
        { &CWorkAreaView::SetTextTool, kToolText },
        { &CWorkAreaView::SetBarcodeTool, kToolBarcode },
        { &CWorkAreaView::SetLineTool, kToolLine },
        { &CWorkAreaView::SetBoxTool, kToolBox },
        { &CWorkAreaView::SetEllipseTool, kToolEllipse },
        { &CWorkAreaView::SetPictureTool, kToolPicture },
        { &CWorkAreaView::SetRfidTool, kToolRfid },
        { &CWorkAreaView::SetSelectTool, kToolSelect },
    };
    for (const auto& row : tools) {
        (area.get()->*row.command)();
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(area->LabelViewAt(i)->ToolMode(), row.tool) << "view " << i << " tool " << row.tool;
    }

    // A text in each label, selected: Cut takes both away.
    for (int i = 0; i < 2; ++i) {
        area->LabelViewAt(i)->Model().AddText(5, 5);
        area->LabelViewAt(i)->SelectAll();
    }
    // One call on the work area has to cut in both views, each with its own selection.
    area->Cut();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(area->LabelViewAt(i)->Model().ComponentCount(), 0) << "view " << i;
}

namespace {

// The undo and redo states the design surface reports.
class UndoReports final : public DesignServices {
public:
    void SetUndoEnabled(int enabled) override { undo = enabled; }
    void SetRedoEnabled(int enabled) override { redo = enabled; }
    // Both states start at -1, which is neither on nor off, so a test can tell a state that was
    // never reported from one reported as 0.
    int undo = -1;
    int redo = -1;
};

} // namespace

// The undo and redo buttons follow the work area's labels: an edit, an undo
// and a redo in either label each report what can be undone and redone now.
TEST_F(WorkArea, UndoAndRedoStatesAreReportedAfterEveryChange)
{
    auto area = MakeWorkArea();
    PageAttribBlock page = PageOf(area->LabelViewAt(0));
    page.TwoPart = 1;
    area->ApplyPage(page);
    ASSERT_EQ(area->PaneCount(), 2);
    UndoReports reports;
    SetDesignServices(&reports);
    // The registered services are a local object, so the global pointer must be cleared before
    // that object goes. The guard is declared after it and therefore runs first, also when a check
    // ends the test early.
    const auto restore = qScopeGuard([] { SetDesignServices(nullptr); });

    area->LabelViewAt(1)->AddText(5, 5);
    EXPECT_EQ(reports.undo, 1);
    EXPECT_EQ(reports.redo, 0);
    // The edit was made in the second label, without a press that would have made it current. The
    // work area's Undo and Redo still have to reach it.
    area->Undo();
    EXPECT_EQ(area->LabelViewAt(1)->Model().ComponentCount(), 0);
    EXPECT_EQ(reports.undo, 0);
    EXPECT_EQ(reports.redo, 1);
    area->Redo();
    EXPECT_EQ(area->LabelViewAt(1)->Model().ComponentCount(), 1);
    EXPECT_EQ(reports.undo, 1);
    EXPECT_EQ(reports.redo, 0);
    // A label taken over starts with an empty undo list.
    area->LabelViewAt(1)->TakeModel(std::make_unique<CLabelModel>());
    EXPECT_EQ(reports.undo, 0);
    EXPECT_EQ(reports.redo, 0);
}
