#pragma once
// The main window: menu bar, five toolbars with the font boxes, the tabbed
// child windows of the open work areas and a status line with two panes.
#include "common/records/attrib_records.h"

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QToolBar>

#include <vector>

class QAction;
class UsbDiscoveryLink;
struct UsbPrinterInfo;
class QComboBox;
class QLabel;
class QMdiArea;

namespace pellanor {

class CChildFrame;
class CSkelvaneApp;
class CWorkAreaBase;

// The program's toolbars; they keep the toolbar's own behaviour.
class CMyMfcToolBar : public QToolBar {
    Q_OBJECT
public:
    using QToolBar::QToolBar;
};

class CMainFrame : public QMainWindow {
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

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ApplyLook(int id);
    void CreateActions();
    void CreateToolBars();
    void CreateStatusBar();
    void ApplyPrompts();
    void RestoreState();
    void SaveState();

    CSkelvaneApp& m_app;
    QString m_strLanguage;
    QHash<int, QAction*> m_actions;
    std::vector<CMyMfcToolBar*> m_toolBars;
    QComboBox* m_pFontNameCombo = nullptr;
    QComboBox* m_pFontSizeCombo = nullptr;
    QLabel* m_cursorPane = nullptr;
    QLabel* m_paintTimePane = nullptr;
    QMdiArea* m_mdiArea = nullptr;
    int m_applicationLook = 210;
    UsbDiscoveryLink* m_usbLink = nullptr;
    bool m_geometryRestored = false;
};

// The settings of the main window (look, window and toolbar state, video
// page address).
QString MainWindowSettingsOrganization();

// Loads Qt's own texts (standard buttons, file dialogs) for the language.
void InstallQtTranslations(const QString& languageName);

// True when a dropped path names a label file (.pvb or .pvx, any case).
bool IsLabelFilePath(const QString& path);

} // namespace pellanor
