#pragma once
// The work area as the application sees it: one open label file with its one
// or two label views, shown in a child window of the main frame. The design
// surface implements it; the application reaches every work area through it.
#include "common/records/page_attrib_block.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

struct UsbPrinterInfo;

namespace pellanor {

// What opening a label file put in the work area.
enum class LabelFileOpened {
    Nothing, // the work area is as it was
    File, // the file's labels; the window shows the file's name and Save writes to it
    // The labels a damaged file held before its damage: the window is tied to
    // no file (an empty title, for the caller to name as a new window; Save
    // asks for a path), so the damaged file is never written over.
    DamagedFilesFirstLabels,
};

class CWorkAreaBase : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Held by a command of the work area while it waits for a reading (a
    // label's databases read under the progress dialog, the event loop
    // running): opening a file, printing, the database settings. While one
    // is held the work area is not destroyed: a close accepted meanwhile
    // (the labels closed, see CanCloseLabels) takes the window off the
    // screen, and the window goes once the last wait has ended
    // (ReadingWaitsEnded). The command then sees IsClosed() and stops.
    class ReadingWait {
    public:
        explicit ReadingWait(CWorkAreaBase& area) : m_area(area) { ++m_area.m_readingWaits; }
        ~ReadingWait()
        {
            if (--m_area.m_readingWaits == 0)
                emit m_area.ReadingWaitsEnded();
        }
        ReadingWait(const ReadingWait&) = delete;
        ReadingWait& operator=(const ReadingWait&) = delete;

    private:
        CWorkAreaBase& m_area;
    };
    bool WaitsForReading() const { return m_readingWaits > 0; }
    // The window holding the work area has closed; a command that waited
    // leaves the labels as they are.
    void SetClosed() { m_closed = true; }
    bool IsClosed() const { return m_closed; }

    // The save question when a label is modified (Yes, No, Cancel): 0 when the
    // work area must stay open (Cancel, or a save that failed or was
    // cancelled), 1 when its labels were closed.
    virtual int CanCloseLabels() = 0;
    // Loads a label file, replacing the labels; mode 1 for a file picked in
    // the template library. The file is read first: one that does not open
    // (missing, unreadable, of another kind, without labels, damaged before
    // its first label was read whole) is reported and leaves the work area
    // as it was. One that opens replaces the labels after the save question
    // (see CanCloseLabels; Cancel keeps them and the file is not opened); of
    // a damaged file, the labels read whole, in a work area tied to no file.
    virtual LabelFileOpened OpenLabelFile(const QString& path, int mode) = 0;
    virtual void SetTitle(const QString& title) = 0;
    virtual void SetPrintTemplate(int isTemplate) = 0;
    // A new label's page settings, copied into every label view.
    virtual void ApplyPage(const PageAttribBlock& page) = 0;

    // File and label commands.
    virtual void OnSave() = 0;
    virtual void OnSaveAs() = 0;
    virtual void OnGeneratePrintTemplate() = 0;
    virtual void OnDownloadTemplate() = 0;
    virtual void OnPrinterUpgrade() = 0;
    virtual void OnComponentOrder() = 0;
    virtual void OnPrintVariableOrder() = 0;
    virtual void OnPageSetup() = 0;
    virtual void OnDatabaseSettings() = 0;
    virtual void OnPrint() = 0;

    // Each of these repeats the label-view operation on every label view of
    // the work area, in the order of its label list.
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // Whether Undo or Redo would change a label of the work area.
    virtual bool CanUndo() const { return false; }
    virtual bool CanRedo() const { return false; }
    virtual void SetSelectTool() = 0;
    virtual void SetBarcodeTool() = 0;
    virtual void SetTextTool() = 0;
    virtual void SetLineTool() = 0;
    virtual void SetBoxTool() = 0;
    virtual void SetEllipseTool() = 0;
    virtual void SetPictureTool() = 0;
    virtual void SetRfidTool() { }
    virtual void SetBold(bool on) = 0;
    virtual void SetUnderline(bool on) = 0;
    virtual void SetItalic(bool on) = 0;
    virtual void AlignLeft() = 0;
    virtual void AlignRight() = 0;
    virtual void AlignTop() = 0;
    virtual void AlignBottom() = 0;
    virtual void CenterVertically() = 0;
    virtual void CenterHorizontally() = 0;
    virtual void SpaceVertically() = 0;
    virtual void SpaceHorizontally() = 0;

    // After every USB printer report, while the work area is active: the
    // printers connected now, the first printer first. The printer line shows
    // them and every label takes the first printer's resolution.
    virtual void ShowPrinterModels(const std::vector<UsbPrinterInfo>& printers) { (void)printers; }

    // A command of the view toolbar (zoom, fit, rotate: the command id) for
    // the active label view.
    virtual void RunViewCommand(int commandId) = 0;

signals:
    // The last ReadingWait has ended.
    void ReadingWaitsEnded();

private:
    int m_readingWaits = 0;
    bool m_closed = false;
};

// Makes the work area of a new child window.
using WorkAreaFactory = std::function<CWorkAreaBase*(QWidget* parent)>;

} // namespace pellanor
