#pragma once
// The application object: the command handlers behind the menus, toolbars
// and Ctrl keys, the enable state of every command, and the services the
// design surface and the property dialogs ask of the shell.
#include "design/design_services.h"
#include "design/dialog_hooks.h"
#include "design/work_area_base.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace pellanor {

class CMainFrame;

class CSkelvaneApp : public QObject, public DesignServices {
    Q_OBJECT
public:
    CSkelvaneApp();
    ~CSkelvaneApp() override;

    // Builds the main window (not shown yet) and installs this object as the
    // design services and the Ctrl-key filter of the running QApplication.
    CMainFrame* CreateMainFrame(const QString& languageName);
    CMainFrame* MainFrame() const { return m_frame; }

    void SetWorkAreaFactory(WorkAreaFactory factory) { m_workAreaFactory = std::move(factory); }
    const WorkAreaFactory& WorkAreas() const { return m_workAreaFactory; }
    ShellDialogHooks& DialogHooks() { return m_hooks; }

    // Runs the command id as its menu item, button or key does.
    void RunCommand(int id);

    // The work area the user is working in, or null.
    CWorkAreaBase* GetActiveWorkArea() const;
    // Opens a label file into the active work area (making one when none is
    // open) after its save question.
    void OpenLabelFile(const QString& path, int mode);

    void OnCreateLabel();
    void OnCreateTemplate();
    void OnOpenLabel();
    void OnAbout();
    void OnHelp();
    void OnVideo();

    // Sets every command's enable and check state from the flags; the
    // document flags follow the active work area.
    void RefreshCommandStates();

    // DesignServices
    void SetCursorPosText(float xMm, float yMm) override;
    void SetPaintTimeText(int milliseconds) override;
    void UpdateFontControls(int enable, const LOGFONTW& font, int dpi) override;
    QString CurrentFontName() const override;
    QString CurrentFontSizeText() const override;
    QStringList GetFontNames() const override;
    void SetSelectionCount(int count) override;
    void SetUndoEnabled(int enabled) override;
    void SetRedoEnabled(int enabled) override;
    QAction* CommandAction(int id) const override;
    void Trace(const char* text) override;

    struct Flags {
        bool document = false; // a work area is active
        bool boldEnabled = false, boldChecked = false;
        bool italicEnabled = false, italicChecked = false;
        bool underlineEnabled = false, underlineChecked = false;
        bool fontNameBox = false, fontSizeBox = false;
        bool multipleSelection = false, undo = false, redo = false;
    };
    const Flags& CommandFlags() const { return m_flags; }
    void SetFontNames(const QStringList& names) { m_fontNames = names; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool RunWorkAreaCommand(int id, CWorkAreaBase& area);
    bool IsEnabled(int id) const;

    QPointer<CMainFrame> m_frame;
    WorkAreaFactory m_workAreaFactory;
    ShellDialogHooks m_hooks;
    Flags m_flags;
    QStringList m_fontNames;
    int m_nextLabelNumber = 1;
    int m_nextTemplateNumber = 1;
};

// The one application object of the program (null before it is made).
CSkelvaneApp* theApp();

} // namespace pellanor
