#pragma once
// The main window: menu bar, five toolbars with the font boxes, the tabbed
// child windows of the open work areas and a status line with two panes.
// The bars dock at the window's edges; the user adds toolbars of his own and
// changes the menu bar and them in the customisation dialog; the window keeps
// their places and buttons with its workspace.
#include "common/records/attrib_records.h"
#include "app/frame_toolbar.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QToolBar>

#include <memory>
#include <vector>

class QAction;
class QPrinter;
class QShortcut;
class UsbDiscoveryLink;
struct UsbPrinterInfo;
class QComboBox;
class QLabel;
class QMdiArea;

namespace pellanor {

class CChildFrame;
class CSkelvaneApp;
class CToolBarCustomizeDlg;
class CWorkAreaBase;

class CMainFrame : public QMainWindow, public ToolBarHost {
    Q_OBJECT
public:
    explicit CMainFrame(CSkelvaneApp& app, const QString& languageName);
    ~CMainFrame() override;

    // The one action of a command id (null for an unknown id).
    QAction* Action(int id) const { return m_actions.value(id); }

    void SetLanguageName(const QString& name) { m_strLanguage = name; }
    const QString& LanguageName() const { return m_strLanguage; }
    // "English" or "Chinese" rebuilds the menu bar in that language; another
    // name changes nothing.
    void LoadLanguageMenu(const QString& name);
    void OnLanguageEnglish();
    void OnLanguageChinese();
    // The prompt of a command in the current language: status text, then
    // after a line break the tool tip; empty when there is none.
    QString GetMessageString(int id) const;

    // Shows the window maximised, as the program starts.
    void ShowMaximizedAtStart();

    // USB printers: discovery reports reach OnUsbPrintersChanged on this
    // thread, the newest report only when several came meanwhile. Start does
    // nothing (false) without Portlinq or when the watch runs already.
    bool StartUsbWatch();
    void EndUsbWatch();
    // Updates g_UsbPrinters and tells the application.
    void OnUsbPrintersChanged(const std::vector<UsbPrinterInfo>& reported);

    void ClearFontNames();
    void AddFontNames(const QStringList& names);
    void ClearFontSizes();
    void SetFontSizes(const std::vector<float>& sizes);
    void ShowFontInCombos(const LOGFONTW& font);
    void SetCursorPosText(float xMm, float yMm);
    void SetPaintTimeText(const int* milliseconds);
    QComboBox* FontNameCombo() const { return m_pFontNameCombo; }
    QComboBox* FontSizeCombo() const { return m_pFontSizeCombo; }

    // Visual styles 205-207 give the "Windows" style, the others "Fusion".
    void OnApplicationLook(int id);
    int ApplicationLook() const { return m_applicationLook; }

    // A new child window with a work area from the application's factory;
    // null when the factory makes none.
    CChildFrame* NewChild();
    CChildFrame* ActiveChild() const;
    QList<CChildFrame*> Children() const;
    QMdiArea* MdiArea() const { return m_mdiArea; }

    // Opens the label files among dropped local paths, in drop order.
    void OpenDroppedFiles(const QList<QUrl>& urls);

    // The bars: the menu bar, the five fixed toolbars in the order they are
    // made (main, object, view, layout, format), then the user's own.
    CMyMfcToolBar* MenuBar() const { return m_menuBar; }
    QList<CMyMfcToolBar*> ToolBars() const;
    // A new toolbar of the user's, empty but for its "custom..." button,
    // shown at the top edge.
    CMyMfcToolBar* OnToolbarCreateNew(const QString& title);
    void DeleteUserToolBar(CMyMfcToolBar* bar);
    // The menu bar gets the menus of the language again; fixed and user-made
    // toolbars have nothing to reset.
    void ResetToolBar(CMyMfcToolBar* bar);
    static bool CanReset(const CMyMfcToolBar& bar) { return bar.BarKind() == CMyMfcToolBar::Kind::MenuBar; }
    // The toolbar customisation dialog (modeless; one at a time).
    void OnViewCustomize();
    CToolBarCustomizeDlg* CustomizeDialog() const;
    // The list of open work areas.
    void OnWindowManager();
    // The platform's printer setup; what it sets is not used by Pellanor's
    // own printing.
    void OnFilePrintSetup();
    QPrinter* SetupPrinter() const { return m_printer.get(); }

    // ToolBarHost
    QAction* CommandAction(int id) const override { return Action(id); }
    QMenu* MenuBarMenu(int index) const override;
    bool IsCustomizing() const override;
    CMyMfcToolBar* FindToolBar(const QString& name) const override;
    void ToolBarsChanged() override { emit BarsChanged(); }
    const QList<QImage>& UserImages() const override { return m_userImages; }

    // The pane menu: the toolbars to show or hide, then "custom...".
    QMenu* createPopupMenu() override;

signals:
    void BarsChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Loads the language's texts and menus and gives them to every open window.
    void SwitchLanguage(const QString& name);
    void ApplyLook(int id);
    void CreateActions();
    void CreateToolBars();
    void CreateStatusBar();
    void ApplyPrompts();
    void RestoreState();
    void SaveState();
    bool ApplyWorkspace(const QByteArray& record);
    QByteArray EncodedWorkspace() const;
    void ResetBars();
    QList<ToolBarButton> DefaultMenuBarButtons() const;

    CSkelvaneApp& m_app;
    QString m_strLanguage;
    QHash<int, QAction*> m_actions;
    CMyMfcToolBar* m_menuBar = nullptr;
    std::vector<QMenu*> m_menus;
    std::vector<QShortcut*> m_menuKeys;
    std::vector<CMyMfcToolBar*> m_toolBars;
    std::vector<CMyMfcToolBar*> m_userToolBars;
    QPointer<CToolBarCustomizeDlg> m_customizeDlg;
    std::unique_ptr<QPrinter> m_printer;
    QComboBox* m_pFontNameCombo = nullptr;
    QComboBox* m_pFontSizeCombo = nullptr;
    QLabel* m_cursorPane = nullptr;
    QLabel* m_paintTimePane = nullptr;
    QMdiArea* m_mdiArea = nullptr;
    int m_applicationLook = 210;
    UsbDiscoveryLink* m_usbLink = nullptr;
    bool m_geometryRestored = false;
    QList<QImage> m_userImages;
};

// The user images of a bitmap strip: square images as high as the bitmap,
// left to right. None when the file is missing, is no bitmap or is too large.
QList<QImage> LoadUserImages(const QString& path);

// The settings of the main window (look, window and toolbar state, video
// page address).
QString MainWindowSettingsOrganization();

// Loads Qt's own texts (standard buttons, file dialogs) for the language.
void InstallQtTranslations(const QString& languageName);

// True when a dropped path names a label file (.pvb or .pvx, any case).
bool IsLabelFilePath(const QString& path);

} // namespace pellanor
