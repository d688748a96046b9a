/*
 * Shows one label in a scrolled area and turns changes of the label, zoom, scroll position and
 * tool into frames. RequestRender queues a single StartRender, which hands a snapshot to the paint
 * worker; OnFrameDone takes the finished image and paintEvent copies it to the viewport. One frame
 * at a time is with the worker: m_rendering marks it, m_renderWanted remembers requests made
 * meanwhile, and m_generation tells frames of a replaced model apart. ApplyLayout keeps the label
 * rectangle, the scales and the components' own scale in step, and the model's changes arrive
 * through OnLabelChanged.
 */
#include "design/label_view.h"

#include "design/design_services.h"
#include "design/inplace_text_editor.h"
#include "design/dialog_hooks.h"
#include "design/paint_worker.h"
#include "model/component_factory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QThread>

namespace pellanor {

namespace {

// The scrolled canvas: its size, steps and the position a label starts at.
constexpr int kVirtualSize = 10000;
constexpr int kPageStep = 100;
constexpr int kLineStep = 10;
const QPoint kHomeScroll(2500, 1580);

// The same colour as the plain backdrop, so areas a frame does not cover yet blend in with it.
const QColor kEmptyViewColor(100, 100, 100);

// Ties a layer kind to its stored picture and to the two page fields that announce it. The member
// pointers let one loop read and reset those fields for the background and both laces.
struct LayerSource {
    int kind;
    PageImageIndex image;
    std::int32_t PageAttribBlock::*present;
    std::int32_t PageAttribBlock::*length;
};
constexpr LayerSource kLayerSources[kBackgroundLayerKinds] = {
    { LAYER_BACKGROUND, PAGE_IMAGE_BACKGROUND, &PageAttribBlock::HaveBackgroundImage,
        &PageAttribBlock::BackgroundImageSize },
    { LAYER_LEFT_LACE, PAGE_IMAGE_LEFT_LACE, &PageAttribBlock::HaveLeftLace, &PageAttribBlock::LeftLaceSize },
    { LAYER_RIGHT_LACE, PAGE_IMAGE_RIGHT_LACE, &PageAttribBlock::HaveRightLace, &PageAttribBlock::RightLaceSize },
};

// A layer needs its flag at exactly 1, a positive length and a picture that is really stored; one
// of them missing hides it.
bool LayerShown(const LayerSource& source, const PageAttribBlock& page, const PageImageList& images)
{
    return page.*source.present == 1 && page.*source.length > 0
        && !images.at(static_cast<std::size_t>(source.image)).empty();
}

} // namespace

CLabelView::CLabelView(QWidget* parent) : QAbstractScrollArea(parent), m_document(std::make_unique<LabelDocument>())
{
    // The frame itself passes through the worker's lock; the queued call
    // only says that one is there.
    m_worker = std::make_unique<PaintWorker>(
        [this] { QMetaObject::invokeMethod(this, "OnFrameDone", Qt::QueuedConnection); });
    // The worker's frame covers the whole client area.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // The ranges come first: a scroll bar clamps its value to its range, and the default range of
    // 0 to 99 would cut off the home position.
    UpdateScrollRanges();
    SetScrollPosition(kHomeScroll);
    connect(m_document.get(), &LabelDocument::Changed, this, &CLabelView::OnLabelChanged);
    InitPrintSettings();
    // Editing: the pointer is followed without a button (handles, the
    // second point of a shape), the keys come here, and the right button
    // opens our own menu only.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // The viewport is the parent and deletes the box.
    m_inputTextBox = new CInputTextBox(viewport());
    connect(m_inputTextBox.data(), &QLineEdit::textEdited, this, &CLabelView::OnTextEditorChange);
    connect(m_inputTextBox.data(), &CInputTextBox::EnterPressed, this, &CLabelView::HideTextEditor);
    m_editorTimer.setSingleShot(true);
    m_editorTimer.setInterval(200);
    connect(&m_editorTimer, &QTimer::timeout, this, &CLabelView::OnEditorTimer);
}

CLabelView::~CLabelView()
{
    // The worker may be drawing this label's components: wait for it.
    m_worker.reset();
    m_layers.clear();
}

CLabelView* CLabelView::CreateObject(QWidget* parent)
{
    return new CLabelView(parent);
}

// Frames carry the generation they were started with, so raising it makes OnFrameDone discard one
// still under way. The layers go at once, because they show the old model's pictures.
std::unique_ptr<CLabelModel> CLabelView::TakeModel(std::unique_ptr<CLabelModel> model)
{
    // A frame being drawn shows the old label: it is dropped when it comes.
    ++m_generation;
    m_layers.clear();
    // The editor and a pending shape belong to the old label, so they end while Model() still
    // returns it.
    HideTextEditor();
    EndPendingShape();
    m_toolMode = kToolSelect;
    return m_document->TakeModel(std::move(model));
}

void CLabelView::ResetContents()
{
    // Both refer to contents that are about to be reset, so they end first.
    HideTextEditor();
    EndPendingShape();
    FreeBackgroundLayers();
    Document().UndoList().ResetContents();
    RequestRender();
}

// The view and its model stay in place, only the contents are reset; the result is 1 in every
// case.
int CLabelView::CloseLabel()
{
    ResetContents();
    return 1;
}

// Takes all layers off the canvas but removes only the background picture from the model. Lace
// pictures stay stored, so a later RebuildBackgroundLayers can show them again.
void CLabelView::FreeBackgroundLayers()
{
    m_layers.clear();
    if (!Model().PageImages().at(PAGE_IMAGE_BACKGROUND).empty())
        Model().SetPageImage(PAGE_IMAGE_BACKGROUND, {});
    RequestRender();
}

void CLabelView::InitPrintSettings()
{
    Model().SetPrintSettings(ConfiguredPrintSettings());
}

void CLabelView::SetDpi(int dpi)
{
    // Remembered even when the page already has this value and nothing else is done.
    m_dpi = dpi;
    if (dpi == Model().PageAttrib().DPI)
        return;
    PageAttribBlock page = Model().PageAttrib();
    page.DPI = dpi;
    // Holds the model's notice back until the end of the scope, so listeners see the page and its
    // components changed together.
    const CLabelModel::ChangeBatch batch(Model());
    // The page goes in before the loop, which asks the model for DotsPerMm.
    Model().SetPageAttrib(page);
    for (CComponentManager* manager : Model().Components()) {
        elemiq::QVZ_SetDpi(manager->Component(), Model().DotsPerMm());
        Model().UpdateContent(manager);
    }
}

void CLabelView::RefreshContents()
{
    Model().RefreshContents();
}

void CLabelView::AdvanceRecords()
{
    Model().AdvanceRecords();
}

void CLabelView::RedrawAndRefresh()
{
    RequestRender();
    RefreshContents();
}

// Stores a page whose flags, lengths and pictures agree: a layer that cannot be shown loses all
// three. A page with flag 1 and length 5000 but no stored picture is saved with 0 and 0, and a
// stored picture whose flag is 0 is removed. Pictures must therefore be in the model before this
// call.
void CLabelView::SetPageAttrib(const PageAttribBlock& page)
{
    PageAttribBlock corrected = page;
    const CLabelModel::ChangeBatch batch(Model());
    for (const LayerSource& source : kLayerSources) {
        if (LayerShown(source, corrected, Model().PageImages()))
            continue;
        corrected.*source.present = 0;
        corrected.*source.length = 0;
        if (!Model().PageImages().at(static_cast<std::size_t>(source.image)).empty())
            Model().SetPageImage(source.image, {});
    }
    Model().SetPageAttrib(corrected);
    for (CComponentManager* manager : Model().Components()) {
        elemiq::QVZ_SetDpi(manager->Component(), Model().DotsPerMm());
        Model().UpdateContent(manager);
    }
    // The model's notice at the end of the batch rebuilds the layers and the
    // layout.
}

void CLabelView::AddBackgroundLayer(int kind, const std::vector<std::uint8_t>& image, const LayerPlacement& placement)
{
    BackgroundLayer layer;
    layer.kind = kind;
    // The 10 by 10 mm are only a starting size; the three known kinds get their placement below,
    // and another kind would keep it.
    layer.picture
        = CreatePictureComponent(10.0f, 10.0f, m_pixelsPerMmX, m_pixelsPerMmY, static_cast<float>(Model().DotsPerMm()));
    if (!layer.picture)
        return;
    const elemiq::ComponentHandle handle = layer.picture->Component();
    if (kind >= LAYER_BACKGROUND && kind <= LAYER_RIGHT_LACE) {
        elemiq::QVZ_SetLeft(handle, placement.left);
        elemiq::QVZ_SetTop(handle, placement.top);
        elemiq::QVZ_SetWidth(handle, placement.width);
        elemiq::QVZ_SetHeight(handle, placement.height);
        if (placement.repeated)
            elemiq::QVZ_SetRepeat(handle, 1, 0, placement.repeatHeightMm);
    }
    // Only points at the vector's bytes, so the vector must not change before the picture is set.
    const elemiq::PictureBuffer buffer { static_cast<std::int32_t>(image.size()), image.data() };
    elemiq::QVZ_SetPicture(handle, &buffer);
    elemiq::QVZ_PreparePicture(handle);
    // The newest layer goes to the front and is drawn first, beneath those added earlier.
    // RebuildBackgroundLayers thus ends with right lace, left lace, background, in drawing order.
    m_layers.insert(m_layers.begin(), std::move(layer));
    RequestRender();
}

void CLabelView::RemoveBackgroundLayers(int kind)
{
    // Entries without a picture are dropped as well, whatever their kind.
    std::erase_if(m_layers, [kind](const BackgroundLayer& layer) { return !layer.picture || layer.kind == kind; });
    RequestRender();
}

// Each kind is removed before it is added, so repeated calls do not pile up layers. The several
// render requests still give one frame.
void CLabelView::RebuildBackgroundLayers()
{
    const PageAttribBlock& page = Model().PageAttrib();
    for (const LayerSource& source : kLayerSources) {
        RemoveBackgroundLayers(source.kind);
        if (LayerShown(source, page, Model().PageImages()))
            AddBackgroundLayer(source.kind, Model().PageImages().at(static_cast<std::size_t>(source.image)),
                PlaceLayer(source.kind, page));
    }
}

void CLabelView::OnLabelChanged(const LabelChanges& changes)
{
    // A pending shape or an edited text that left the label ends its state.
    if (m_pendingShape && !PendingShape())
        EndPendingShape();
    if (m_textEditorShown && !Model().FindComponent(m_editorTarget))
        HideTextEditor();
    // Rebuilt before the layout: new layers start at the old scale, and ApplyLayout then gives
    // them the new one.
    if (changes.Has(LABEL_CHANGED_PAGE) || changes.Has(LABEL_CHANGED_PICTURES))
        RebuildBackgroundLayers();
    // Negative sides make CalcLabelRect use the viewport's size.
    if (changes.Has(LABEL_CHANGED_PAGE))
        m_labelRect = CalcLabelRect(-1.0f, -1.0f);
    if (changes.Has(LABEL_CHANGED_COMPONENTS)) {
        // Components made or read elsewhere are drawn at this view's scale.
        if (changes.components.empty()) {
            // An empty list stands for no particular component, so all of them get the scale.
            for (CComponentManager* manager : Model().Components())
                ApplyScale(manager);
        } else {
            for (ComponentId id : changes.components)
                ApplyScale(Model().FindComponent(id));
        }
    }
    RequestRender();
}

// Takes null without complaint, as FindComponent may no longer know an id from the list of
// changes.
void CLabelView::ApplyScale(CComponentManager* manager) const
{
    if (manager)
        elemiq::QVZ_SetScale(manager->Component(), m_pixelsPerMmX, m_pixelsPerMmY);
}

// Computes the fit first and touches nothing when there is none, so rectangle, scales and rulers
// stay consistent. Otherwise the scale goes to layers and components too, because their handles
// carry their own.
bool CLabelView::ApplyLayout(QSizeF area)
{
    const std::optional<LabelFit> fit = FitLabel(LabelSizeMm(Model().PageAttrib()), area, m_zoom);
    if (!fit)
        return false;
    m_labelRect = fit->rect;
    m_pixelsPerMmX = fit->pixelsPerMmX;
    m_pixelsPerMmY = fit->pixelsPerMmY;
    emit RulerScaleChanged(m_pixelsPerMmX, m_pixelsPerMmY);
    const QPoint offset = LabelOffset();
    emit RulerOriginChanged(offset.x(), offset.y());
    for (const BackgroundLayer& layer : m_layers) {
        if (layer.picture)
            ApplyScale(layer.picture.get());
    }
    for (CComponentManager* manager : Model().Components())
        ApplyScale(manager);
    return true;
}

// The viewport stands in only when both sides are 0 or less; a single such side is passed on as it
// is. If nothing fits, the previous rectangle is returned.
QRect CLabelView::CalcLabelRect(float areaWidth, float areaHeight)
{
    QSizeF area(areaWidth, areaHeight);
    if (areaWidth <= 0.0f && areaHeight <= 0.0f)
        area = viewport()->size();
    ApplyLayout(area);
    return m_labelRect;
}

QPoint CLabelView::GetCenteredOrigin() const
{
    return CenteredOrigin(ScrollPosition(), viewport()->size(), m_labelRect.size());
}

void CLabelView::PlaceLabel(int width, int height)
{
    m_labelRect = CalcLabelRect(static_cast<float>(width), static_cast<float>(height));
    // Needs the new rectangle, so it follows CalcLabelRect. The ruler origin is sent again because
    // ApplyLayout sent it with the old m_origin.
    m_origin = GetCenteredOrigin();
    const QPoint offset = LabelOffset();
    emit RulerOriginChanged(offset.x(), offset.y());
    RequestRender();
}

// ApplyLayout reads m_zoom, so the value is set first and put back if no label fits at it.
// m_origin is not touched, so the label grows or shrinks from its top-left corner.
void CLabelView::SetZoom(float zoom)
{
    const float previous = m_zoom;
    m_zoom = zoom;
    if (!ApplyLayout(viewport()->size()))
        m_zoom = previous;
    RequestRender();
}

void CLabelView::OnFitWindow()
{
    SetScrollPosition(kHomeScroll);
    SetZoom(1.0f);
}

void CLabelView::OnZoomIn()
{
    SetZoom(ZoomedIn(m_zoom));
}

void CLabelView::OnZoomOut()
{
    SetZoom(ZoomedOut(m_zoom));
}

void CLabelView::OnZoomRect()
{
    SetToolMode(kToolZoomRect);
}

// Only the horizontal span decides the zoom; a band without width leaves it unchanged.
void CLabelView::ZoomToRect(int x1, int, int x2, int)
{
    if (const std::optional<float> zoom = ZoomForRect(viewport()->width(), x1, x2))
        SetZoom(*zoom);
}

void CLabelView::OnShowGrid()
{
    m_showGrid = !m_showGrid;
    RequestRender();
}

QPoint CLabelView::ScrollPosition() const
{
    return { horizontalScrollBar()->value(), verticalScrollBar()->value() };
}

void CLabelView::SetScrollPosition(QPoint position)
{
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

// The largest value is the canvas less the client: 800 pixels wide gives 0 to 9200. A client
// larger than the canvas gets an empty range instead of a negative one.
void CLabelView::UpdateScrollRanges()
{
    const QSize client = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, kVirtualSize - client.width()));
    verticalScrollBar()->setRange(0, std::max(0, kVirtualSize - client.height()));
    horizontalScrollBar()->setPageStep(kPageStep);
    verticalScrollBar()->setPageStep(kPageStep);
    horizontalScrollBar()->setSingleStep(kLineStep);
    verticalScrollBar()->setSingleStep(kLineStep);
}

void CLabelView::SetToolMode(int mode)
{
    m_toolMode = mode;
    // A zoom rectangle begins with its first corner still to be set, even if an earlier one was
    // left halfway.
    if (mode == kToolZoomRect)
        m_firstPointPlaced = false;
    RequestRender();
}

void CLabelView::SetBand(QRect band)
{
    m_band = band;
    // The band is stored in every mode, but TakeSnapshot passes it on only in these two, so other
    // modes need no new frame.
    if (m_toolMode == kToolRubberBand || m_toolMode == kToolZoomRect)
        RequestRender();
}

void CLabelView::SetOrderModes(bool componentOrder, bool variableOrder)
{
    m_componentOrder = componentOrder;
    m_variableOrder = variableOrder;
    RequestRender();
}

void CLabelView::SetMultiLabel(bool multi, bool current)
{
    m_multiLabel = multi;
    m_current = current;
    RequestRender();
}

void CLabelView::SetPrintTemplate(bool printTemplate)
{
    m_printTemplate = printTemplate;
    RequestRender();
}

// While painting is off RequestRender returns without noting anything, so switching it on has to
// ask for a frame itself.
void CLabelView::SetPaintEnabled(bool enabled)
{
    m_paintEnabled = enabled;
    if (enabled)
        RequestRender();
}

// Numbers the components in model order, from 0. With variable order on, even together with
// component order, only the variables that pass the test below are counted, so their numbers have
// no gaps.
std::vector<OrderNumber> CLabelView::ComputeOrderNumbers()
{
    std::vector<OrderNumber> numbers;
    if (!m_componentOrder && !m_variableOrder)
        return numbers;
    int n = 1;
    for (CComponentManager* manager : Model().Components()) {
        const elemiq::ComponentHandle handle = manager->Component();
        if (m_variableOrder) {
            const int kind = manager->GetPrintVariantKind();
            if (manager->IsPrintVariant() == 0 || manager->GetVariantIsAssociation() == 1 || kind == 1 || kind == 2)
                continue;
            // The numbers shown are the order the variables are printed in.
            if (manager->GetVariantOrder() != n - 1) {
                // This writes to the component: taking a snapshot while variable order is on can
                // change the label, not just read it.
                elemiq::QVZ_SetComponentVarOrder(handle, n - 1);
                manager->PullAttrib();
            }
        }
        // Millimetres times scale, truncated: a component 12.5 mm from the left at 8 pixels per mm
        // gets x = 100 when the label rectangle starts at 0.
        const QPoint position(
            static_cast<int>(m_labelRect.left() + elemiq::QVZ_GetComponentLeft(handle) * m_pixelsPerMmX),
            static_cast<int>(m_labelRect.top() + elemiq::QVZ_GetComponentTop(handle) * m_pixelsPerMmY));
        numbers.push_back({ position, n - 1 });
        ++n;
    }
    return numbers;
}

// Copies what the drawing needs on the thread that owns the view and the model, so the worker
// reads neither. The print template backdrop wins over the mark of the current label.
RenderSnapshot CLabelView::TakeSnapshot()
{
    RenderSnapshot snapshot;
    snapshot.clientSize = viewport()->size();
    snapshot.labelOffset = LabelOffset();
    if (m_printTemplate)
        snapshot.backdrop = ViewBackdrop::PrintTemplate;
    else if (m_multiLabel && m_current)
        snapshot.backdrop = ViewBackdrop::CurrentOfMany;
    snapshot.paper = PaperAreas(Model().PageAttrib(), m_labelRect.size(), m_pixelsPerMmX, m_pixelsPerMmY);
    snapshot.labelRect = m_labelRect;
    snapshot.pixelsPerMmX = m_pixelsPerMmX;
    snapshot.pixelsPerMmY = m_pixelsPerMmY;
    snapshot.showGrid = m_showGrid;
    for (const BackgroundLayer& layer : m_layers) {
        if (layer.picture)
            snapshot.layers.push_back(layer.picture->Component());
    }
    snapshot.components.reserve(static_cast<std::size_t>(Model().ComponentCount()));
    for (int i = 0; i < Model().ComponentCount(); ++i)
        snapshot.components.push_back(Model().Component(i)->Component());
    snapshot.orderNumbers = ComputeOrderNumbers();
    if (m_toolMode == kToolRubberBand || m_toolMode == kToolZoomRect)
        snapshot.band = m_band;
    return snapshot;
}

// Draws on the calling thread, past the worker, and leaves the shown frame as it is.
QImage CLabelView::renderFrameSync()
{
    return RenderLabelFrame(TakeSnapshot());
}

void CLabelView::RequestRender()
{
    if (!m_paintEnabled)
        return;
    // Set before the early return: if a frame is under way, OnFrameDone finds it and starts the
    // next one.
    m_renderWanted = true;
    if (m_rendering || m_renderQueued)
        return;
    // Started from the event loop, so that the changes of one user action
    // give one frame.
    m_renderQueued = true;
    // With the view as context, Qt drops the queued call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_renderQueued = false;
            StartRender();
        },
        Qt::QueuedConnection);
}

void CLabelView::StartRender()
{
    // A queued call can come after OnFrameDone has already started the wanted frame; it then finds
    // nothing to do.
    if (m_rendering || !m_renderWanted || !m_paintEnabled)
        return;
    // Cleared before the snapshot is taken, so a request made while taking it is kept for another
    // frame.
    m_renderWanted = false;
    m_rendering = true;
    m_worker->Render(TakeSnapshot(), m_generation);
}

void CLabelView::OnFrameDone()
{
    std::optional<PaintWorker::Frame> frame = m_worker->TakeFrame();
    if (!frame)
        return;
    // Reset for a discarded frame too, else no further frame could start.
    m_rendering = false;
    if (frame->generation == m_generation) {
        m_frame = std::move(frame->image);
        viewport()->update();
        Services().SetPaintTimeText(frame->milliseconds);
        emit FrameShown();
    }
    // One frame covers all requests that came in meanwhile.
    if (m_renderWanted)
        StartRender();
}

// Returns true once no frame is queued, wanted or under way, false after the time limit. The
// queued start and the worker's notice both reach this thread through its event loop, so events
// are processed here, and other handlers may run before it returns.
bool CLabelView::WaitForFrames(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!IsRenderIdle() || m_renderQueued) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

void CLabelView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    // The viewport is marked opaque, so Qt clears nothing and every pixel must be painted here,
    // even before the first frame.
    if (m_frame.isNull()) {
        painter.fillRect(client, kEmptyViewColor);
        return;
    }
    painter.drawImage(0, 0, m_frame);
    // Until the frame of a new size comes, the rest stays in the backdrop colour.
    if (m_frame.width() < client.width())
        painter.fillRect(QRect(m_frame.width(), 0, client.width() - m_frame.width(), client.height()), kEmptyViewColor);
    // Growing from 800 by 600 to 900 by 700 fills a strip at the right and one at the bottom; they
    // share a corner in the same colour.
    if (m_frame.height() < client.height())
        painter.fillRect(
            QRect(0, m_frame.height(), client.width(), client.height() - m_frame.height()), kEmptyViewColor);
}

void CLabelView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The ranges depend on the client size. The label is not fitted anew here: scale and m_origin
    // stay as they were.
    UpdateScrollRanges();
    RequestRender();
}

// The shown image is not moved: the old frame stays in place until one drawn at the new offset
// arrives, while the rulers follow at once.
void CLabelView::scrollContentsBy(int, int)
{
    const QPoint offset = LabelOffset();
    emit RulerOriginChanged(offset.x(), offset.y());
    RequestRender();
}

bool CLabelView::EditDatabaseSettings()
{
    const auto& dialog = LabelHooks().databaseSettings;
    // Without a dialog set in the hooks the result is false and the model is untouched.
    return dialog ? dialog(Model(), this) : false;
}

} // namespace pellanor
