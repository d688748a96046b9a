#pragma once
// CLabelView: the canvas of one label. It owns the label (through its
// LabelDocument) and the page picture layers drawn under the components, lays
// the label out in its client area at a zoom, and paints on a worker thread:
// every change asks for a frame, the worker draws a snapshot taken here, and
// paintEvent shows the newest finished frame. It tells its host by signals
// (ruler scale and origin, activation, the pointer for the ruler markers, a
// page-setup request); calls to the application go to DesignServices, the
// attribute dialogs come through the dialog hook.
//
// Editing (label_view_mouse.cpp, label_view_editing.cpp,
// label_view_commands.cpp, label_view_arrange.cpp): the tool and the phase of
// a mouse gesture are one state, m_toolMode; every user operation is one
// undo step of the document's undo list, or, for the commands that record
// none, keeps the records current and marks the label modified.
//
// Coordinates: logical pixels with the label's top-left corner at (0, 0),
// one unit per screen pixel; client = logical + (origin - scroll position).
#include "design/inplace_text_editor.h"
#include "design/label_document.h"
#include "design/label_layout.h"
#include "design/label_render.h"
#include "model/attrib_edit.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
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

// The view's tool and the phase of a mouse gesture (m_nToolMode).
inline constexpr int kToolSelect = 0;
inline constexpr int kToolText = 1;
inline constexpr int kToolBox = 2;
inline constexpr int kToolLine = 3;
inline constexpr int kToolEllipse = 4;
inline constexpr int kToolPicture = 5;
inline constexpr int kToolBarcode = 6;
inline constexpr int kToolRfid = 7;
inline constexpr int kToolOverHandle = 11; // pointer over a frame handle of the first selected
inline constexpr int kToolStretching = 12; // stretching with a frame handle
inline constexpr int kToolOverRotation = 13; // pointer over the rotation handle
inline constexpr int kToolMoving = 20; // moving the selection
inline constexpr int kToolEditPending = 21; // pressed on the selected text: in-place editing pending
inline constexpr int kToolRotating = 22; // turning with the rotation handle
inline constexpr int kToolRubberBand = 23;
inline constexpr int kToolZoomRect = 24;
inline constexpr int kToolPressed = 100; // pressed on a component
inline constexpr int kToolHandlePressed = 101; // pressed on a frame handle
inline constexpr int kToolRotationPressed = 102; // pressed on the rotation handle

// The process-wide size of new texts: 0 until the first text or size
// command sets it.
extern float g_DefaultFontSize;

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

    // Mouse editing (client points as the viewport gives them).
    void MouseDown(QPoint client, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void MouseMove(QPoint client, Qt::KeyboardModifiers modifiers);
    void MouseUp(QPoint client, Qt::KeyboardModifiers modifiers);
    void RightButtonUp(QPoint client);
    void DoubleClick(QPoint client);
    // Adds the components inside the band to the selection; how many.
    int SelectInRect();
    void ClearSelection();
    void ShowSelectedFont();
    float MouseMmX() const { return m_mouseMmX; }
    float MouseMmY() const { return m_mouseMmY; }
    int FocusHandle() const { return m_focusHandle; }
    QRect Band() const { return m_band; }
    // The line, box or ellipse waiting for its second point (null when none).
    CComponentManager* PendingShape() const;
    // The cursor the view shows now.
    Qt::CursorShape CursorShapeNow() const;
    // The right-button menu while it is open.
    QMenu* ContextMenu() const { return m_contextMenu; }
    bool ComponentOrderMode() const { return m_componentOrder; }
    bool VariableOrderMode() const { return m_variableOrder; }

    // New components at (x, y) mm: one undo step each; a line, box or
    // ellipse is recorded at the tool's second click.
    CComponentManager* AddText(float x, float y);
    CComponentManager* AddBarcode(float x, float y);
    CComponentManager* AddPicture(float x, float y);
    CComponentManager* AddRfid(float x, float y);
    CComponentManager* AddLine(float x, float y);
    CComponentManager* AddBox(float x, float y);
    CComponentManager* AddEllipse(float x, float y);
    // Gives a text, barcode or picture the first free name of its kind.
    void MakeUniqueName(CComponentManager* manager);

    // The attribute dialog of a component over a working copy (through the
    // dialog hook): on OK the copy goes back as one undo step; true for OK.
    bool EditTextAttrib(CComponentManager* manager);
    bool EditBarcodeAttrib(CComponentManager* manager);
    bool EditRfidAttrib(CComponentManager* manager);
    bool EditPictureAttrib(CComponentManager* manager);
    bool EditLineAttrib(CComponentManager* manager);
    bool EditBoxAttrib(CComponentManager* manager);
    bool EditEllipseAttrib(CComponentManager* manager);
    // The dialog of the first selected component.
    void EditSelectedAttrib();
    // The two texts the data-source page keeps between dialogs.
    QStringList& ViewBuffer() { return m_viewBuffer; }

    // The in-place text editor.
    void ShowTextEditor();
    void HideTextEditor();
    bool TextEditorShown() const { return m_textEditorShown; }
    CInputTextBox* TextEditor() const { return m_inputTextBox; }
    // How long a release waits for a double click before the editor opens.
    void SetDoubleClickWait(int milliseconds);

    // Editing commands.
    void SelectAll();
    void DeleteSelection();
    void DeleteComponent(CComponentManager* manager);
    void CopySelection();
    void PasteClipboard();
    int ClipboardCount() const { return static_cast<int>(m_clipboard.size()); }
    void AlignSelection(int edge);
    void CenterSelection(int axis);
    void SpaceSelectionEvenly(int axis);
    void RotateSelection(int stepDegrees);
    void NudgeHorizontal(int dir);
    void NudgeVertical(int dir);
    void ApplyFontName();
    void ApplyFontSize();
    void BeginComponentOrder();
    void BeginPrintVariableOrder();
    // Saves this label alone (a new label asks for a file first).
    void SaveLabel(int saveAs);

public slots:
    void SetSelectTool();
    void SetTextTool();
    void SetBarcodeTool();
    void SetBoxTool();
    void SetLineTool();
    void SetEllipseTool();
    void SetPictureTool();
    void SetRfidTool();
    void SetBold(bool on);
    void SetUnderline(bool on);
    void SetItalic(bool on);
    void Cut();
    void Copy();
    void Paste();
    void Undo();
    void Redo();
    void AlignLeft();
    void AlignRight();
    void AlignTop();
    void AlignBottom();
    void CenterVertically();
    void CenterHorizontally();
    void SpaceVertically();
    void SpaceHorizontally();
    // The view's own commands (context menu, rotation, font boxes).
    void OnCut();
    void OnCopy();
    void OnPaste();
    void OnAttribute();
    void OnDelete();
    void BringToFront();
    void SendToBack();
    void OnRotate90();
    void OnRotate180();
    void OnRotateLeft1();
    void OnRotateRight1();
    void OnFontNameCombo();
    void OnFontSizeCombo();
    void OnTextEditorChange(const QString& text);

signals:
    void RulerScaleChanged(float pixelsPerMmX, float pixelsPerMmY);
    void RulerOriginChanged(int x, int y);
    void FrameShown();
    // A press in the view, before anything else happens.
    void Activated(pellanor::CLabelView* view);
    // The pointer in client pixels, for the rulers' markers.
    void MouseMarkerMoved(QPoint client);
    // A double click on empty canvas asks for page setup.
    void PageSetupRequested(int multiLabel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Mouse editing.
    void ClickRules(CComponentManager* hit, bool modifier);
    CComponentManager* HitTopMost(QPoint point) const;
    void ClickInOrderMode(QPoint point);
    void HoverHandles(QPoint point);
    void FinishDrag();
    void UpdateCursor();
    void OpenContextMenu(QPoint client);
    void EndPendingShape();
    // Creation.
    CComponentManager* FinishAdd(CComponentManager* added, bool recorded);
    void ApplyNewTextFont(CComponentManager* text);
    // Attribute editing.
    AttribEditContext MakeEditContext(CComponentManager* workingCopy);
    // afterCopyBack gets the component and the working copy.
    bool RunAttribDialog(
        CComponentManager* manager, const std::function<void(CComponentManager&, CComponentManager&)>& afterCopyBack);
    void ReapplyText(CComponentManager* manager, const int* style);
    void TextAfterSteps(CComponentManager* manager);
    // Commands.
    void MarkEdited(CComponentManager* manager);
    bool EditorQualifies() const;
    void OnEditorTimer();
    void MoveEditorTo(CComponentManager* text);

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
    // Mouse gesture state.
    bool m_buttonDown = false;
    bool m_dragged = false;
    bool m_doubleClicked = false; // the release that ends a double click
    bool m_pressModifier = false; // Ctrl or Shift held at the press
    bool m_rightDragged = false;
    QPoint m_rightPress;
    QPointer<QMenu> m_contextMenu;
    QPoint m_ptPress;
    int m_focusHandle = -1;
    int m_focusAngle = 0;
    int m_focusKind = 0;
    float m_mouseMmX = 0.0f;
    float m_mouseMmY = 0.0f;
    ComponentId m_pendingShape = 0; // the line, box or ellipse between its clicks
    int m_nextVariableNumber = 0;
    std::vector<std::unique_ptr<CComponentManager>> m_clipboard;
    QStringList m_viewBuffer { QString(), QString() };
    // The in-place editor.
    QPointer<CInputTextBox> m_inputTextBox;
    bool m_textEditorShown = false;
    QTimer m_editorTimer;
    ComponentId m_editorTarget = 0;
    bool m_editorRecorded = false; // the session's undo record is pushed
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
