#pragma once
// CWorkAreaView: the widget of one document window. It holds one label pane
// per label (one, or two for a two-part label; a file may bring more), each
// a frame with a CLabelView in it, the two rulers, a hidden tip view and the
// bottom strip with the printer line. It owns the window's label file
// (path, print-template flag, opening, saving, the save question on close),
// runs the work-area commands and repeats the label-view commands on every
// label view.
#include "design/work_area_base.h"
#include "design/work_area_layout.h"

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;

namespace pellanor {

class CLabelModel;
class CLabelView;
class CRulerView;
class CTipsView;
class PrintSession;

struct LabelPane {
    QFrame* frame = nullptr; // "idc_<id + 200>", child of the work area
    CLabelView* view = nullptr; // "idc_<id>", child of the frame
    bool current = false; // the label the user pressed last, at first the first one
};

class CWorkAreaView final : public CWorkAreaBase {
    Q_OBJECT
public:
    explicit CWorkAreaView(QWidget* parent = nullptr);
    ~CWorkAreaView() override;
    static CWorkAreaView* CreateObject(QWidget* parent = nullptr);

    // Label panes.
    // Adds a pane at the end; does not lay out.
    void AddLabelPane();
    // Removes the pane at index; the two-part flag of every label up to it is
    // cleared and the first label becomes current.
    void RemoveLabelPane(int index);
    void LayoutPanes();
    // 1 asks for two panes, anything else for one.
    void SetTwoPart(int twoPart);
    const std::vector<LabelPane>& LabelPanes() const { return m_LabelPanes; }
    int PaneCount() const { return static_cast<int>(m_LabelPanes.size()); }
    CLabelView* LabelViewAt(int index) const;
    std::vector<CLabelView*> LabelViews() const;
    std::vector<CLabelModel*> LabelModels() const;
    // The current label view, or the first without one; null without panes.
    CLabelView* ActiveLabelView() const;
    // The current label view, or null.
    CLabelView* CurrentLabelView() const;
    bool IsCurrent(const CLabelView* view) const;

    // What the label views tell the work area.
    void OnLabelViewActivate(CLabelView* sender);
    void OnApplyPage(const PageAttribBlock& page);
    // Page setup of the current label (there must be one).
    void EditPageSetup();
    // The rulers take the values of the view that sent them, in ruler pixels.
    void SetRulerScale(float pixelsPerMmX, float pixelsPerMmY);
    void SetRulerOrigin(int x, int y);
    void SetRulerMarker(int x, int y);
    CRulerView* HorzRuler() const { return m_pHorzRuler; }
    CRulerView* VertRuler() const { return m_pVertRuler; }
    CTipsView* TipsView() const { return m_pTipsView; }

    // The label file.
    // Saves every label: to the kept path unless saveAs is 1 or there is
    // none (then a save-file prompt asks). True only when the file was
    // written; the path and the title change only then.
    bool SaveLabels(int saveAs);
    // The two file forms of every label, and the preview both begin with
    // (the labels side by side at dotsPerMm).
    bool WriteBinaryContainer(const QString& path) const;
    bool WriteXmlContainer(const QString& path) const;
    QImage RenderPreview(int dotsPerMm) const;
    const QString& Path() const { return m_szPath; }
    int IsPrintTemplate() const { return m_bPrintTemplate; }
    int OpenMode() const { return m_nOpenMode; }
    QString Title() const { return m_title; }

    // The print job of this work area, or null.
    PrintSession* RunningPrint() const { return m_print.get(); }

    // CWorkAreaBase
    int CanCloseLabels() override;
    LabelFileOpened OpenLabelFile(const QString& path, int mode) override;
    void SetTitle(const QString& title) override;
    void SetPrintTemplate(int isTemplate) override;
    void ApplyPage(const PageAttribBlock& page) override { OnApplyPage(page); }
    void ShowPrinterModels(const std::vector<UsbPrinterInfo>& printers) override;

    void OnSave() override;
    void OnSaveAs() override;
    void OnGeneratePrintTemplate() override;
    void OnDownloadTemplate() override;
    void OnPrinterUpgrade() override;
    void OnComponentOrder() override;
    void OnPrintVariableOrder() override;
    void OnPageSetup() override;
    void OnDatabaseSettings() override;
    void OnPrint() override;

    void Cut() override;
    void Copy() override;
    void Paste() override;
    void Undo() override;
    void Redo() override;
    // Whether Undo or Redo would change a label of the work area; every
    // change of these is reported through DesignServices' SetUndoEnabled and
    // SetRedoEnabled.
    bool CanUndo() const override;
    bool CanRedo() const override;
    void SetSelectTool() override;
    void SetBarcodeTool() override;
    void SetTextTool() override;
    void SetRfidTool() override;
    void SetLineTool() override;
    void SetBoxTool() override;
    void SetEllipseTool() override;
    void SetPictureTool() override;
    void SetBold(bool on) override;
    void SetUnderline(bool on) override;
    void SetItalic(bool on) override;
    void AlignLeft() override;
    void AlignRight() override;
    void AlignTop() override;
    void AlignBottom() override;
    void CenterVertically() override;
    void CenterHorizontally() override;
    void SpaceVertically() override;
    void SpaceHorizontally() override;
    void RunViewCommand(int commandId) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A language switch gives the bottom strip the new language's texts.
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitialUpdate();
    // Shows text as the window's title, the title itself unchanged.
    void ShowTitle(const QString& text);
    void CreateBottomStrip();
    // The bottom strip's texts in the current language.
    void SetStripTexts();
    void UpdateMultiLabel();
    // Without a current label the first one becomes current, so that the
    // label shown takes page setup before it is pressed.
    void MakeFirstCurrentIfNone();
    // A point of a view's client area in the rulers' pixels.
    QPoint ToRulerPoint(const CLabelView* view, QPoint point) const;
    void ClearModifiedFlags();
    enum class SaveAnswer { NotAsked, Saved, Discarded, Cancelled };
    // The save question when a label is modified (Yes, No, Cancel); Yes
    // saves. Cancelled for Cancel and for a save that failed or was
    // cancelled.
    SaveAnswer SaveModifiedLabels();
    // Makes the panes hold these labels (at least one pane stays).
    void TakeLabels(std::vector<std::unique_ptr<CLabelModel>> labels);
    QString ChooseSavePath();
    // Stops a running print job and waits until it has ended.
    void EndPrintJob();
    template <class Action>
    void ForEachView(Action action) const
    {
        for (const LabelPane& pane : m_LabelPanes)
            action(*pane.view);
    }

    std::vector<LabelPane> m_LabelPanes;
    CTipsView* m_pTipsView = nullptr;
    CRulerView* m_pVertRuler = nullptr;
    CRulerView* m_pHorzRuler = nullptr;
    int m_bPrintTemplate = 0;
    int m_nOpenMode = 0;
    QString m_szPath;
    QString m_title;

    QLabel* m_labelPlaceholder = nullptr; // 1003
    QFrame* m_tipHolder = nullptr; // 1004
    QLabel* m_strip = nullptr; // 1156
    QPushButton* m_tipButton = nullptr; // 1157
    QPushButton* m_designButton = nullptr; // 1158
    QLabel* m_printerModels = nullptr; // 1162
    QLabel* m_printerState = nullptr; // 1267
    std::vector<UsbPrinterInfo> m_printers; // the models the strip shows

    std::unique_ptr<PrintSession> m_print;
};

// The label-view id the next pane takes (ids are never reused).
int NextLabelViewId();

} // namespace pellanor
