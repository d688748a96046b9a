#pragma once
// The toolbar customisation dialog, open beside the main window: the commands
// of the menus, menu by menu, to drag onto the menu bar or a toolbar of the
// user's; the bars to show or hide, new toolbars, their names, their text
// labels, and the menu bar's reset. While it is open, the buttons of those
// bars are dragged to move them or off their bar to remove them, and the
// right button on one offers its image.
#include <QDialog>
#include <QListWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace pellanor {

class CMainFrame;
class CMyMfcToolBar;

// A list of commands whose rows are dragged as commands.
class CommandListWidget : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
};

class CToolBarCustomizeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CToolBarCustomizeDlg(CMainFrame& frame);

    QTabWidget* Tabs() const { return m_tabs; }
    QListWidget* Categories() const { return m_categories; }
    CommandListWidget* CommandList() const { return m_commands; }
    QListWidget* ToolBarList() const { return m_toolBars; }
    // The command ids of a category row (the menus in order, then all).
    QList<int> CategoryCommands(int row) const;

    CMyMfcToolBar* SelectedToolBar() const;
    void SelectToolBar(const CMyMfcToolBar* bar);
    // The buttons of the toolbars page; New and Rename ask for a name (as
    // long as the saved workspace takes), New only while the window has
    // fewer bars than it takes.
    bool CanAddToolBar() const;
    void OnNewToolBar();
    void OnRenameToolBar();
    void OnDeleteToolBar();
    void OnResetToolBar();
    // Asks for a toolbar's name (the suggestion first); empty: cancelled.
    QString AskToolBarName(const QString& suggestion);

private:
    void BuildCommandsPage(QWidget* page);
    void BuildToolBarsPage(QWidget* page);
    void ShowCategory(int row);
    void FillToolBars();
    void UpdateToolBarButtons();

    CMainFrame& m_frame;
    QTabWidget* m_tabs = nullptr;
    QListWidget* m_categories = nullptr;
    CommandListWidget* m_commands = nullptr;
    QLabel* m_description = nullptr;
    QListWidget* m_toolBars = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_rename = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_reset = nullptr;
    QCheckBox* m_textLabels = nullptr;
    QList<QList<int>> m_categoryCommands;
};

} // namespace pellanor
