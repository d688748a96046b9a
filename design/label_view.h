#pragma once
// CLabelView: the canvas of one label. It owns the label (through its
// LabelDocument) and the page picture layers drawn under the components, lays
// the label out in its client area at a zoom, and paints on a worker thread:
// every change asks for a frame, the worker draws a snapshot taken here, and
// paintEvent shows the newest finished frame. It tells its host by signals
// (ruler scale and origin); calls to the application go to DesignServices.
//
// Coordinates: logical pixels with the label's top-left corner at (0, 0),
// one unit per screen pixel; client = logical + (origin - scroll position).
#include "design/label_document.h"
#include "design/label_layout.h"
#include "design/label_render.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

namespace pellanor {

class PaintWorker;

// A page picture shown under the components; its picture component belongs
// to the label's engine context but not to its component list.
struct BackgroundLayer {
    int kind = LAYER_BACKGROUND;
    std::unique_ptr<CComponentManager> picture;
};

// Mouse and tool states the painting looks at (the rest are the editing's).
inline constexpr int kToolSelect = 0;
inline constexpr int kToolRubberBand = 23;
inline constexpr int kToolZoomRect = 24;

class CLabelView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CLabelView(QWidget* parent = nullptr);
    ~CLabelView() override;
    // A new view (the work area and the open dialog's preview make theirs so).
    static CLabelView* CreateObject(QWidget* parent = nullptr);

    // The label.
    LabelDocument& Document() { return *m_document; }
    CLabelModel& Model() { return m_document->Model(); }
    const CLabelModel& Model() const { return m_document->Model(); }
    // Takes over a model a reader returned; the old one comes back (its
    // frames in flight are dropped).
    std::unique_ptr<CLabelModel> TakeModel(std::unique_ptr<CLabelModel> model);

    int IsModified() const { return Model().Modified() != 0 ? 1 : 0; }
    // The label's database settings through the installed dialog; true for OK.
    bool EditDatabaseSettings();
    // Empties the label: layers, page pictures, components, selection. The
    // page record, print settings, connections and modified flag stay.
    void ResetContents();
    int CloseLabel();
    void ClearLabel() { ResetContents(); }
    void FreeBackgroundLayers();
    void InitPrintSettings();
    void SetDpi(int dpi);
    int Dpi() const { return m_dpi; }
    int DotsPerMm() const { return Model().DotsPerMm(); }
    void RefreshContents();
    void AdvanceRecords();
    void RedrawAndRefresh();

    // The page record: taken through the model, then the resolution, the
    // layout and the layers follow. A picture switch without bytes is turned
    // off in the record.
    void SetPageAttrib(const PageAttribBlock& page);
    const std::vector<BackgroundLayer>& BackgroundLayers() const { return m_layers; }
    void AddBackgroundLayer(int kind, const std::vector<std::uint8_t>& image, const LayerPlacement& placement);
    void RemoveBackgroundLayers(int kind);

    // Layout and zoom.
    // Fits the label into an area (both 0 or less: the client area), stores
    // the scale, tells the rulers and rescales layers and components. An
    // area the label cannot fit keeps the last rectangle and scales.
    QRect CalcLabelRect(float areaWidth, float areaHeight);
    QPoint GetCenteredOrigin() const;
    void PlaceLabel(int width, int height);
    void OnFitWindow();
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomRect();
    void ZoomToRect(int x1, int y1, int x2, int y2);
    void OnShowGrid();

    float Zoom() const { return m_zoom; }
    QPoint Origin() const { return m_origin; }
    QRect LabelRect() const { return m_labelRect; }
    float PixelsPerMmX() const { return m_pixelsPerMmX; }
    float PixelsPerMmY() const { return m_pixelsPerMmY; }
    // The scale new components are made at.
    ViewScale Scale() const { return { m_pixelsPerMmX, m_pixelsPerMmY }; }
    QPoint ScrollPosition() const;
    void SetScrollPosition(QPoint position);
    // Client pixels to logical pixels and back.
    QPoint ClientToLabel(QPoint client) const { return client - LabelOffset(); }
    QPoint LabelOffset() const { return m_origin - ScrollPosition(); }
    bool ShowGrid() const { return m_showGrid; }

    // States the painting shows.
    int ToolMode() const { return m_toolMode; }
    void SetToolMode(int mode);
    bool FirstPointPlaced() const { return m_firstPointPlaced; }
    void SetBand(QRect band);
    void SetOrderModes(bool componentOrder, bool variableOrder);
    void SetMultiLabel(bool multi, bool current);
    void SetPrintTemplate(bool printTemplate);
    void SetPaintEnabled(bool enabled);

    // Painting.
    // Asks for a frame of the newest state; a request while the worker draws
    // gives one more frame when it is done.
    void RequestRender();
    // The frame the worker would draw for the current state, drawn here.
    QImage renderFrameSync();
    // The newest finished frame.
    const QImage& Frame() const { return m_frame; }
    bool IsRenderIdle() const { return !m_rendering && !m_renderWanted; }
    // Waits in the event loop until every requested frame is shown.
    bool WaitForFrames(int timeoutMs = 10000);
    // The snapshot of the current state; numbers the print variables in
    // variable-order mode.
    RenderSnapshot TakeSnapshot();

signals:
    void RulerScaleChanged(float pixelsPerMmX, float pixelsPerMmY);
    void RulerOriginChanged(int x, int y);
    void FrameShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    Q_INVOKABLE void OnFrameDone();
    void OnLabelChanged(const LabelChanges& changes);
    void StartRender();
    void RebuildBackgroundLayers();
    // Fits the label into an area at the current zoom; false (and nothing
    // changed) when it cannot be fitted.
    bool ApplyLayout(QSizeF area);
    void SetZoom(float zoom);
    void UpdateScrollRanges();
    void ApplyScale(CComponentManager* manager) const;
    std::vector<OrderNumber> ComputeOrderNumbers();

    std::unique_ptr<LabelDocument> m_document;
    std::vector<BackgroundLayer> m_layers; // drawn first to last
    QPoint m_origin { 1600, 1600 };
    float m_zoom = 1.0f;
    float m_pixelsPerMmX = 4.0f;
    float m_pixelsPerMmY = 4.0f;
    QRect m_labelRect;
    QRect m_band;
    int m_toolMode = kToolSelect;
    bool m_firstPointPlaced = false;
    bool m_showGrid = false;
    bool m_componentOrder = false;
    bool m_variableOrder = false;
    bool m_multiLabel = false;
    bool m_current = false;
    bool m_printTemplate = false;
    bool m_paintEnabled = true;
    int m_dpi = 0;

    QImage m_frame;
    bool m_rendering = false; // the worker draws a frame
    bool m_renderWanted = false; // a frame of a newer state is wanted
    bool m_renderQueued = false; // a start is queued in the event loop
    std::uint64_t m_generation = 0; // frames of older generations are dropped
    std::unique_ptr<PaintWorker> m_worker;
};

} // namespace pellanor
