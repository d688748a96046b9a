#pragma once
// Stand-ins for the shell's tests: a work area that records every call the
// application makes, prompts that answer from a script, and a fixture that
// builds the application object and its main window.
#include "design/work_area_base.h"
#include "model/ui_prompts.h"
#include "app/main_frame.h"
#include "app/skelvane_app.h"

#include <QLineEdit>
#include <QStringList>

#include <deque>
#include <memory>

// Every call of the application on any work area, in order, "<title>:<call>".
QStringList& CallLog();

// Forgets the workspace the main window saved (window place, bars, their
// buttons and places); the look and the other settings stay.
void ClearWorkspaceState();

class RecordingWorkArea final : public pellanor::CWorkAreaBase {
    Q_OBJECT
public:
    explicit RecordingWorkArea(QWidget* parent = nullptr);

    // The work area's save question, as the label view answers it: nothing
    // to ask when unmodified; Yes saves (which may fail); Cancel keeps it open.
    int CanCloseLabels() override;
    pellanor::LabelFileOpened OpenLabelFile(const QString& path, int mode) override;
    void SetTitle(const QString& title) override;
    void SetPrintTemplate(int isTemplate) override;
    void ApplyPage(const pellanor::PageAttribBlock& page) override;

    void OnSave() override { Record(QStringLiteral("OnSave")); }
    void OnSaveAs() override { Record(QStringLiteral("OnSaveAs")); }
    void OnGeneratePrintTemplate() override { Record(QStringLiteral("OnGeneratePrintTemplate")); }
    void OnDownloadTemplate() override { Record(QStringLiteral("OnDownloadTemplate")); }
    void OnPrinterUpgrade() override { Record(QStringLiteral("OnPrinterUpgrade")); }
    void OnComponentOrder() override { Record(QStringLiteral("OnComponentOrder")); }
    void OnPrintVariableOrder() override { Record(QStringLiteral("OnPrintVariableOrder")); }
    void OnPageSetup() override { Record(QStringLiteral("OnPageSetup")); }
    void OnDatabaseSettings() override { Record(QStringLiteral("OnDatabaseSettings")); }
    void OnPrint() override { Record(QStringLiteral("OnPrint")); }
    void Cut() override { Record(QStringLiteral("Cut")); }
    void Copy() override { Record(QStringLiteral("Copy")); }
    void Paste() override { Record(QStringLiteral("Paste")); }
    void Undo() override { Record(QStringLiteral("Undo")); }
    void Redo() override { Record(QStringLiteral("Redo")); }
    bool CanUndo() const override { return canUndo; }
    bool CanRedo() const override { return canRedo; }
    void SetSelectTool() override { Record(QStringLiteral("SetSelectTool")); }
    void SetBarcodeTool() override { Record(QStringLiteral("SetBarcodeTool")); }
    void SetTextTool() override { Record(QStringLiteral("SetTextTool")); }
    void SetLineTool() override { Record(QStringLiteral("SetLineTool")); }
    void SetBoxTool() override { Record(QStringLiteral("SetBoxTool")); }
    void SetEllipseTool() override { Record(QStringLiteral("SetEllipseTool")); }
    void SetPictureTool() override { Record(QStringLiteral("SetPictureTool")); }
    void SetRfidTool() override { Record(QStringLiteral("SetRfidTool")); }
    void SetBold(bool on) override { Record(QStringLiteral("SetBold(%1)").arg(on)); }
    void SetUnderline(bool on) override { Record(QStringLiteral("SetUnderline(%1)").arg(on)); }
    void SetItalic(bool on) override { Record(QStringLiteral("SetItalic(%1)").arg(on)); }
    void AlignLeft() override { Record(QStringLiteral("AlignLeft")); }
    void AlignRight() override { Record(QStringLiteral("AlignRight")); }
    void AlignTop() override { Record(QStringLiteral("AlignTop")); }
    void AlignBottom() override { Record(QStringLiteral("AlignBottom")); }
    void CenterVertically() override { Record(QStringLiteral("CenterVertically")); }
    void CenterHorizontally() override { Record(QStringLiteral("CenterHorizontally")); }
    void SpaceVertically() override { Record(QStringLiteral("SpaceVertically")); }
    void SpaceHorizontally() override { Record(QStringLiteral("SpaceHorizontally")); }
    void RunViewCommand(int commandId) override { Record(QStringLiteral("View(%1)").arg(commandId)); }
    // "Printers(<count>:<first model>)".
    void ShowPrinterModels(const std::vector<UsbPrinterInfo>& printers) override;

    QString title;
    bool modified = false;
    pellanor::LabelFileOpened opens = pellanor::LabelFileOpened::File; // what OpenLabelFile answers
    bool saveSucceeds = true;
    bool canUndo = false;
    bool canRedo = false;
    pellanor::PageAttribBlock appliedPage {};
    // Stands for a label view that takes the keyboard focus.
    QLineEdit* labelView = nullptr;

protected:
    // Records "LanguageChange".
    void changeEvent(QEvent* event) override;

private:
    void Record(const QString& call);
};

// Prompts answering the Yes/No/Cancel questions in turn (Cancel when the
// script has run out) and recording every message and question.
class ScriptedPrompts final : public pellanor::UiPrompts {
public:
    void ShowMessage(const QString& text) override { shown.append(text); }
    Answer AskYesNoCancel(const QString& text, const QString& caption) override;
    std::deque<Answer> answers;
    QStringList shown;
    QStringList questions;
};

// Counts the key presses that reach a widget (other than Ctrl's own).
class KeySpy final : public QObject {
public:
    explicit KeySpy(QObject* watched) { watched->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The application object with its main window and a factory of recording
// work areas; prompts installed; the call log emptied.
struct ShellFixture {
    ShellFixture(const QString& language = QStringLiteral("English"));
    ~ShellFixture();

    RecordingWorkArea* AddWorkArea(const QString& title);
    RecordingWorkArea* Area(int index) const;
    int ChildCount() const;

    std::unique_ptr<pellanor::CSkelvaneApp> app;
    pellanor::CMainFrame* frame = nullptr;
    ScriptedPrompts prompts;
};
