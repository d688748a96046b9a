/*
 * Builds the work area's window and keeps its list of label panes, each a frame that holds one
 * label view. Panes are added and removed here, one of them is marked current by mouse presses,
 * and every change of that list or mark is passed on to the views by UpdateMultiLabel. LayoutPanes
 * puts the computed geometry on the widgets and has to run after panes come or go. Signals and
 * filtered mouse events of the views are turned into ruler positions, undo button states and page
 * setup requests. Page setup works on copies of a label's data, because the pane it started from
 * may disappear on the way.
 */
#include "design/work_area_view.h"

#include "common/records/page_attrib_block.h"
#include "config/config_store.h"
#include "design/design_services.h"
#include "design/dialog_hooks.h"
#include "design/label_view.h"
#include "design/ruler_view.h"
#include "platform/vocabra/vocabra.h"
#include "portlinq/portlinq.h"
#include "printing/job/print_session.h"

#include <QFrame>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace pellanor {

namespace {

const QColor kWorkAreaColor(200, 200, 200);

// Label-view ids of the process: the first pane gets 1000 (its frame 1200);
// an id is never given twice.
int g_NextLabelViewId = 1000;

// Turns a control number into an object name: 1003 becomes "idc_1003".
QString ControlName(int id)
{
    return QStringLiteral("idc_%1").arg(id);
}

// The page choice goes to the settings as whole numbers, cut toward zero.
void StorePageSettings(const PageAttribBlock& page)
{
    Cfg_SetPageWidth(static_cast<int>(page.PageSizeWidth));
    Cfg_SetPageHeight(static_cast<int>(page.PageSizeHeight));
    Cfg_SetDPI(page.DPI);
    Cfg_SetGap(page.GapSize);
    Cfg_SetPageType(page.PageType);
    Cfg_SetPrintMode1(page.PrintMode1);
    Cfg_SetSpeed(page.Speed);
    Cfg_SetDensity(page.Density);
    Cfg_SetPageWidthPI(static_cast<int>(page.PageSizeWidthPI));
    Cfg_SetPageHeightPI(static_cast<int>(page.PageSizeHeightPI));
    Cfg_SetPagePI(page.PageDir);
    Cfg_SetPrintShiftX(static_cast<int>(page.ReferenceX));
    Cfg_SetPrintShiftY(static_cast<int>(page.ReferenceY));
    Cfg_SetCutterMode(page.CutterMode);
    Cfg_SetCutterNum(page.CutterNum);
}

// Compares the raw bytes, so the record has to stay free of pointers and owning members. Any
// differing byte counts as a change.
bool SamePage(const PageAttribBlock& a, const PageAttribBlock& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Gives a label a page record and its pictures; true when anything changed.
bool SetPageWithPictures(CLabelView& view, const PageAttribBlock& page, const PageImageList& pictures)
{
    CLabelModel& label = view.Model();
    // This has to be a copy: the label's own record is changed below, and the result compares the
    // two states. What the view made of the page decides, not what was passed in.
    const PageAttribBlock before = label.PageAttrib();
    bool changed = false;
    // Lives until the function returns, so it spans both the picture changes and the page change.
    const CLabelModel::ChangeBatch batch(label);
    // The pictures first: the view turns off a picture without bytes.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (label.PageImages()[i] != pictures[i]) {
            label.SetPageImage(static_cast<PageImageIndex>(i), pictures[i]);
            changed = true;
        }
    }
    view.SetPageAttrib(page);
    return changed || !SamePage(before, label.PageAttrib());
}

} // namespace

// Tells the id the next pane will get without using it up; only AddLabelPane moves the counter on.
int NextLabelViewId()
{
    return g_NextLabelViewId;
}

// All child widgets and the first pane are made here, so the other methods can count on them once
// construction is over.
CWorkAreaView::CWorkAreaView(QWidget* parent) : CWorkAreaBase(parent)
{
    OnInitialUpdate();
}

// The job goes first, while the labels it holds still exist. Qt deletes the child widgets only
// after this body has run and the members are gone, so the filters are taken off while the pane
// list can still be walked.
CWorkAreaView::~CWorkAreaView()
{
    EndPrintJob();
    for (const LabelPane& pane : m_LabelPanes)
        pane.view->viewport()->removeEventFilter(this);
}

CWorkAreaView* CWorkAreaView::CreateObject(QWidget* parent)
{
    return new CWorkAreaView(parent);
}

// Creates the children with provisional sizes; LayoutPanes gives them their real places once the
// window is resized or shown. The first pane is made before the rulers, which is why the ruler
// setters test their pointers.
void CWorkAreaView::OnInitialUpdate()
{
    resize(1000, 700);
    QRect area = rect();
    area.setBottom(area.bottom() - 40);
    m_labelPlaceholder = new QLabel(QStringLiteral("Label"), this);
    m_labelPlaceholder->setObjectName(ControlName(1003));
    m_labelPlaceholder->setGeometry(area);
    m_tipHolder = new QFrame(this);
    m_tipHolder->setObjectName(ControlName(1004));
    m_tipHolder->setGeometry(area);
    CreateBottomStrip();

    AddLabelPane();

    // The tip view stays hidden with its holder.
    m_pTipsView = CTipsView::CreateObject(m_tipHolder);
    m_pTipsView->setObjectName(ControlName(1003));
    m_pTipsView->setGeometry(m_tipHolder->rect().adjusted(kRulerSize, kRulerSize, 0, 0));
    m_tipHolder->hide();

    m_pHorzRuler = CRulerView::CreateObject(this);
    m_pHorzRuler->setObjectName(QStringLiteral("horzRuler"));
    m_pHorzRuler->setGeometry(0, 0, kRulerSize, kRulerSize);
    m_pHorzRuler->SetOrientation(0);
    m_pHorzRuler->show();
    m_pVertRuler = CRulerView::CreateObject(this);
    m_pVertRuler->setObjectName(QStringLiteral("vertRuler"));
    m_pVertRuler->setGeometry(0, kRulerSize, kRulerSize, kRulerSize);
    m_pVertRuler->SetOrientation(1);
    m_pVertRuler->show();

    // An empty list shows the text for no printer and leaves the label's resolution alone.
    ShowPrinterModels({});
}

void CWorkAreaView::CreateBottomStrip()
{
    m_strip = new QLabel(QStringLiteral(" "), this);
    m_strip->setObjectName(ControlName(1156));
    m_strip->setAutoFillBackground(true);
    m_tipButton = new QPushButton(this);
    m_tipButton->setObjectName(ControlName(1157));
    m_designButton = new QPushButton(this);
    m_designButton->setObjectName(ControlName(1158));
    // The pane list is read at the click, so panes added after this connection are shown too.
    connect(m_designButton, &QPushButton::clicked, this, [this] {
        for (const LabelPane& pane : m_LabelPanes)
            pane.frame->show();
        m_tipHolder->hide();
    });
    m_printerModels = new QLabel(this);
    m_printerModels->setObjectName(ControlName(1162));
    m_printerState = new QLabel(this);
    m_printerState->setObjectName(ControlName(1267));
    // A few pixels between the tip button and the state text.
    m_printerState->setIndent(6);
    SetStripTexts();
}

// Writes the strip's texts anew from the language table and the kept printer list. It runs when
// the strip is created, when the printers change and when the language changes, so it must not
// rely on what the labels showed before.
void CWorkAreaView::SetStripTexts()
{
    m_tipButton->setText(Lang_Text(45015));
    m_designButton->setText(Lang_Text(45014));
    m_printerState->setText(Lang_Text(40217));
    if (m_printers.empty()) {
        m_printerModels->setText(Lang_Text(40204));
        return;
    }
    QString text = Lang_Text(40205);
    for (const UsbPrinterInfo& printer : m_printers) {
        // The model name is a fixed array that may be filled to its last character with no
        // terminator. The search then ends at the array's end and the whole array is taken. A
        // model "AB" with 203 dpi adds ":AB-203DPI" to the text.
        const char16_t* end = std::find(std::begin(printer.model), std::end(printer.model), u'\0');
        text += QLatin1Char(':') + QString::fromUtf16(printer.model, end - std::begin(printer.model)) + QLatin1Char('-')
            + QString::asprintf("%dDPI", printer.dpi);
    }
    m_printerModels->setText(text);
}

// Appends a pane with a new label view and wires it to the work area. The sizes set here are
// placeholders, so a caller that adds a pane to a visible window has to call LayoutPanes
// afterwards.
void CWorkAreaView::AddLabelPane()
{
    const int id = g_NextLabelViewId++;
    auto* frame = new QFrame(this);
    frame->setObjectName(ControlName(id + 200));
    frame->setGeometry(0, 0, 100, 100);
    CLabelView* view = CLabelView::CreateObject(frame);
    view->setObjectName(ControlName(id));
    view->setGeometry(0, 0, 100, 100);
    // A pane added later takes over the mode the others already have.
    view->SetPrintTemplate(m_bPrintTemplate != 0);
    connect(view, &CLabelView::RulerScaleChanged, this, &CWorkAreaView::SetRulerScale);
    connect(view, &CLabelView::RulerOriginChanged, this, [this, view](int x, int y) {
        // The view reports its origin in its own coordinates, while the rulers span all panes, so
        // the point is converted first.
        const QPoint origin = ToRulerPoint(view, QPoint(x, y));
        SetRulerOrigin(origin.x(), origin.y());
    });
    // A tool used on a label without a page asks for page setup, for that label.
    connect(view, &CLabelView::PageSetupRequested, this, [this, view](int) {
        OnLabelViewActivate(view);
        EditPageSetup();
    });
    // The undo and redo buttons follow every label's undo list.
    connect(&view->Document(), &LabelDocument::UndoStateChanged, this, [this] {
        // The signal comes from one label, but the buttons stand for all of them: undo stays
        // enabled as long as any label has something to undo.
        Services().SetUndoEnabled(CanUndo() ? 1 : 0);
        Services().SetRedoEnabled(CanRedo() ? 1 : 0);
    });
    // Presses make the label current and moves show on the rulers, before
    // the view handles them.
    view->viewport()->setMouseTracking(true);
    // Whoever deletes a view has to take this filter off first, as RemoveLabelPane, TakeLabels and
    // the destructor do.
    view->viewport()->installEventFilter(this);
    frame->show();
    view->show();
    // The new pane is not current. The call below makes the first pane current only if none is, so
    // adding a second pane keeps the user's choice.
    m_LabelPanes.push_back({ frame, view, false });
    MakeFirstCurrentIfNone();
}

void CWorkAreaView::RemoveLabelPane(int index)
{
    // The two-part flag is cleared on every label up to and including index, before the range
    // check. With index 1 and a single pane, that label still loses its flag although no pane is
    // removed.
    for (int i = 0; i < PaneCount() && i <= index; ++i) {
        CLabelModel& label = m_LabelPanes[static_cast<std::size_t>(i)].view->Model();
        if (label.PageAttrib().TwoPart != 0) {
            PageAttribBlock page = label.PageAttrib();
            page.TwoPart = 0;
            label.SetPageAttrib(page);
        }
    }
    if (index < 0 || index >= PaneCount())
        return;
    // A running job holds the labels it writes its progress back into.
    EndPrintJob();
    const auto at = m_LabelPanes.begin() + index;
    at->view->viewport()->removeEventFilter(this);
    delete at->frame; // and with it the label view
    m_LabelPanes.erase(at);
    // The first remaining pane becomes current, whichever one was current before.
    for (LabelPane& pane : m_LabelPanes)
        pane.current = false;
    if (!m_LabelPanes.empty())
        m_LabelPanes.front().current = true;
    UpdateMultiLabel();
}

// The views are updated even when the current pane stays the same, because the number of panes may
// have changed.
void CWorkAreaView::MakeFirstCurrentIfNone()
{
    if (!m_LabelPanes.empty() && !CurrentLabelView())
        m_LabelPanes.front().current = true;
    UpdateMultiLabel();
}

void CWorkAreaView::UpdateMultiLabel()
{
    const bool multi = m_LabelPanes.size() > 1;
    for (const LabelPane& pane : m_LabelPanes)
        pane.view->SetMultiLabel(multi, pane.current);
}

// Places everything for the present client size and pane count. It may be called as often as
// needed; without panes it does nothing.
void CWorkAreaView::LayoutPanes()
{
    if (m_LabelPanes.empty())
        return;
    m_labelPlaceholder->clear();
    const WorkAreaGeometry geometry = ComputeWorkAreaGeometry(size(), PaneCount());
    for (std::size_t i = 0; i < m_LabelPanes.size(); ++i) {
        const LabelPane& pane = m_LabelPanes[i];
        pane.frame->setGeometry(geometry.frames[i]);
        // A client too small for the label keeps the view's last zoom and
        // scale, so that nothing is drawn or placed at a scale of 0.
        const bool fits = !geometry.labelArea.isEmpty();
        if (fits)
            pane.view->OnFitWindow();
        pane.view->setGeometry(QRect(QPoint(0, 0), geometry.viewSize));
        if (fits)
            pane.view->PlaceLabel(geometry.labelArea.width(), geometry.labelArea.height());
    }
    UpdateMultiLabel();
    // The tip holder is kept at full size even while hidden, so that it fits as soon as it is
    // shown.
    m_tipHolder->setGeometry(rect());
    m_pTipsView->setGeometry(m_tipHolder->rect());
    m_pHorzRuler->setGeometry(geometry.horzRuler);
    m_pVertRuler->setGeometry(geometry.vertRuler);
    m_strip->setGeometry(geometry.strip);
    m_designButton->setGeometry(geometry.designButton);
    m_tipButton->setGeometry(geometry.tipButton);
    m_printerModels->setGeometry(geometry.printerModels);
    m_printerState->setGeometry(geometry.printerState);
    // Any other text put into the state line lasts only until the next layout.
    m_printerState->setText(Lang_Text(40217));
}

// With 1 a second pane is added unless there are already several. Any other value removes the pane
// at index 1 with its label, and RemoveLabelPane ends a running print job on the way. Pointers to
// that view are invalid afterwards.
void CWorkAreaView::SetTwoPart(int twoPart)
{
    if (twoPart == 1) {
        if (PaneCount() > 1)
            return;
        AddLabelPane();
        LayoutPanes();
        return;
    }
    if (PaneCount() == 1)
        return;
    RemoveLabelPane(1);
    LayoutPanes();
}

CLabelView* CWorkAreaView::LabelViewAt(int index) const
{
    if (index < 0 || index >= PaneCount())
        return nullptr;
    return m_LabelPanes[static_cast<std::size_t>(index)].view;
}

// The list is a copy in pane order, but the views still belong to their frames: an entry dangles
// once its pane is removed.
std::vector<CLabelView*> CWorkAreaView::LabelViews() const
{
    std::vector<CLabelView*> views;
    for (const LabelPane& pane : m_LabelPanes)
        views.push_back(pane.view);
    return views;
}

// The order is that of the panes, and saving and printing receive the labels in this order. The
// pointers do not own the labels.
std::vector<CLabelModel*> CWorkAreaView::LabelModels() const
{
    std::vector<CLabelModel*> labels;
    for (const LabelPane& pane : m_LabelPanes)
        labels.push_back(&pane.view->Model());
    return labels;
}

CLabelView* CWorkAreaView::CurrentLabelView() const
{
    for (const LabelPane& pane : m_LabelPanes) {
        if (pane.current)
            return pane.view;
    }
    return nullptr;
}

// Falls back to the first pane when none is current, so it gives null only without panes.
// CurrentLabelView gives null in both cases.
CLabelView* CWorkAreaView::ActiveLabelView() const
{
    if (CLabelView* current = CurrentLabelView())
        return current;
    return m_LabelPanes.empty() ? nullptr : m_LabelPanes.front().view;
}

// The test for null matters: without it, a null view would count as current whenever no pane is.
bool CWorkAreaView::IsCurrent(const CLabelView* view) const
{
    return view && view == CurrentLabelView();
}

// Sets the mark on the sender's pane and clears it on the others. A sender that is not among the
// panes leaves none current.
void CWorkAreaView::OnLabelViewActivate(CLabelView* sender)
{
    for (LabelPane& pane : m_LabelPanes)
        pane.current = pane.view == sender;
    UpdateMultiLabel();
}

void CWorkAreaView::OnApplyPage(const PageAttribBlock& page)
{
    // The panes are settled first, so that a second one added here receives the page as well. The
    // labels are not marked modified here, unlike in EditPageSetup.
    SetTwoPart(page.TwoPart);
    ForEachView([&page](CLabelView& view) { view.SetPageAttrib(page); });
    LayoutPanes();
}

// The dialog edits a copy of the current label's page, pictures and connections, so a cancelled
// dialog leaves the label untouched. Accepted values are written back, the number of panes is
// adjusted, and the page goes to the other labels if asked for. Last, the page is stored in the
// settings and the panes are laid out again.
void CWorkAreaView::EditPageSetup()
{
    CLabelView* current = CurrentLabelView();
    LabelDialogHooks& hooks = LabelHooks();
    if (!current || !hooks.pageSetup)
        return;
    LabelPageSetup setup;
    setup.page = current->Model().PageAttrib();
    setup.pictures = current->Model().PageImages();
    setup.connections = current->Model().Connections();
    const QPointer<CLabelView> edited(current); // null once its pane is gone
    if (!hooks.pageSetup(setup, this) || !edited)
        return;
    // The sizes are compared first because std::equal reads as many elements from the second range
    // as the first has. With three records against two it would run past the end.
    const bool connectionsChanged = setup.connections.size() != current->Model().Connections().size()
        || !std::equal(setup.connections.begin(), setup.connections.end(), current->Model().Connections().begin(),
            [](const DbConnectionRecord& a, const DbConnectionRecord& b) {
                return std::memcmp(&a, &b, sizeof a) == 0;
            });
    bool changed = SetPageWithPictures(*current, setup.page, setup.pictures);
    if (connectionsChanged) {
        current->Model().SetConnections(setup.connections);
        changed = true;
    }
    // Page settings record no undo; the label is marked so that closing asks.
    if (changed)
        current->Model().SetModified(1);
    // Read back from the label rather than from the dialog's copy, so that the other labels and
    // the settings get what the label really holds.
    const PageAttribBlock page = current->Model().PageAttrib();
    const PageImageList pictures = current->Model().PageImages();
    // Without the two-part flag the second pane goes, even when it is the
    // label just set up: from here on only the copies are used.
    SetTwoPart(page.TwoPart);
    if (setup.applyToAll == 1) {
        // If the edited pane has just been removed, the guarded pointer is null and matches no
        // pane, so every remaining label receives the page.
        for (const LabelPane& pane : m_LabelPanes) {
            if (pane.view != edited && SetPageWithPictures(*pane.view, page, pictures))
                pane.view->Model().SetModified(1);
        }
    }
    StorePageSettings(page);
    LayoutPanes();
}

// Goes from the viewport through the work area to the rulers' zero points. With the rulers
// starting at x 20 and y 20, a point that lies at (515, 60) in the work area becomes (495, 40).
// The viewport has to be a descendant of this widget for mapTo to work.
QPoint CWorkAreaView::ToRulerPoint(const CLabelView* view, QPoint point) const
{
    const QPoint inArea = view->viewport()->mapTo(this, point);
    return { inArea.x() - m_pHorzRuler->x(), inArea.y() - m_pVertRuler->y() };
}

// Both rulers receive both values, here and in the two setters below; a ruler knows its direction
// from SetOrientation.
void CWorkAreaView::SetRulerScale(float pixelsPerMmX, float pixelsPerMmY)
{
    if (m_pVertRuler)
        m_pVertRuler->SetScale(pixelsPerMmX, pixelsPerMmY);
    if (m_pHorzRuler)
        m_pHorzRuler->SetScale(pixelsPerMmX, pixelsPerMmY);
}

void CWorkAreaView::SetRulerOrigin(int x, int y)
{
    if (m_pVertRuler)
        m_pVertRuler->SetOrigin(x, y);
    if (m_pHorzRuler)
        m_pHorzRuler->SetOrigin(x, y);
}

void CWorkAreaView::SetRulerMarker(int x, int y)
{
    if (m_pVertRuler)
        m_pVertRuler->SetMarker(x, y);
    if (m_pHorzRuler)
        m_pHorzRuler->SetMarker(x, y);
}

void CWorkAreaView::ShowPrinterModels(const std::vector<UsbPrinterInfo>& printers)
{
    // A copy is kept so that SetStripTexts can build the line again after a language change.
    m_printers = printers;
    SetStripTexts();
    // The labels take the first printer's resolution, but never one page
    // setup does not offer: that comes from a faulty printer entry.
    if (printers.empty() || !IsPrinterResolution(printers.front().dpi))
        return;
    for (const LabelPane& pane : m_LabelPanes)
        pane.view->SetDpi(printers.front().dpi);
}

// Keeps the title as well as showing it. ShowTitle alone is for passing texts, such as the one
// during an open, after which the kept title is shown again.
void CWorkAreaView::SetTitle(const QString& title)
{
    m_title = title;
    ShowTitle(title);
}

void CWorkAreaView::ShowTitle(const QString& text)
{
    setWindowTitle(text);
    // Inside an MDI area the parent is the subwindow that carries the visible title. With any
    // other parent, or none, the cast gives null and only this widget's title is set.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->setWindowTitle(text);
}

void CWorkAreaView::SetPrintTemplate(int isTemplate)
{
    // Kept for panes added later. Pass 0 or 1: the views take any value other than 0 as a
    // template, but the save dialog's file types depend on exactly 1.
    m_bPrintTemplate = isTemplate;
    for (const LabelPane& pane : m_LabelPanes)
        pane.view->SetPrintTemplate(isTemplate != 0);
}

void CWorkAreaView::resizeEvent(QResizeEvent* event)
{
    CWorkAreaBase::resizeEvent(event);
    // A resize can arrive before the children exist, and LayoutPanes uses them without testing.
    if (m_labelPlaceholder && !m_LabelPanes.empty())
        LayoutPanes();
}

void CWorkAreaView::showEvent(QShowEvent* event)
{
    CWorkAreaBase::showEvent(event);
    // A view laid out while hidden learns its client size only when shown.
    if (!m_LabelPanes.empty())
        LayoutPanes();
}

void CWorkAreaView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), kWorkAreaColor);
}

void CWorkAreaView::changeEvent(QEvent* event)
{
    CWorkAreaBase::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        SetStripTexts();
}

// Watches the viewports of all panes. The event is only observed: the base class's answer is
// returned, so the view still handles the press or move itself.
bool CWorkAreaView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove)
        return CWorkAreaBase::eventFilter(watched, event);
    for (const LabelPane& pane : m_LabelPanes) {
        if (pane.view->viewport() != watched)
            continue;
        // The cast is valid because only mouse presses and moves get past the test at the top.
        const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Changes only the current marks, never the pane list itself, so the loop around it stays
        // valid.
        if (event->type() == QEvent::MouseButtonPress)
            OnLabelViewActivate(pane.view);
        const QPoint marker = ToRulerPoint(pane.view, point);
        SetRulerMarker(marker.x(), marker.y());
        break;
    }
    return CWorkAreaBase::eventFilter(watched, event);
}

} // namespace pellanor
