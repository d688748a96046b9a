#pragma once
// The frame shared by every tabbed property dialog: CPropertyHost (a dialog
// with a tab bar over a stack of pages, OK and Cancel, and an optional side
// panel at its right) and CPropertyPage (the base of every page).
//
// A page is handed what it edits by typed setters before its first show; it
// loads its controls from that record each time it is shown and stores every
// change at once, so leaving a page needs no step. Enter and Escape pressed
// anywhere in a page (also in a page nested in a page) reach the dialog: Enter
// runs the host's OK handler with its checks (OnOK), Escape cancels. Pages
// never destroy themselves; the host's widgets own them.
#include <QDialog>
#include <QList>
#include <QPointer>

class QPushButton;
class QStackedWidget;
class QTabBar;
class QHBoxLayout;
class QVBoxLayout;

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit CPropertyPage(QWidget* parent = nullptr);

    // Loads the controls from the page's record; a page without a record
    // leaves them as they are.
    virtual void Load() { }

protected:
    void showEvent(QShowEvent* event) override;
};

class CPropertyHost : public QDialog {
    Q_OBJECT
public:
    explicit CPropertyHost(QWidget* parent = nullptr);

    // Adds a tab with its page (null: a tab that shows nothing); returns the
    // tab's index. The host's stack takes the page.
    int AddPage(const QString& title, QWidget* page);
    void SelectTab(int index);
    int CurrentTab() const;
    QWidget* PageOfTab(int index) const;
    QTabBar* TabBar() const { return m_tabs; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    // The side panel: placed at the right, hidden until opened. The host's
    // width without it is measured the first time the dialog is shown.
    void SetSidePanel(QWidget* panel);
    QWidget* SidePanel() const { return m_panel; }
    // Opens (true) or closes the side panel, keeping the dialog's left and top
    // edges; closing returns to the width measured at the first show.
    void ShowMorePanel(bool open);
    bool MorePanelOpen() const { return m_panelOpen; }

    // Every way to OK (the button, Enter in any page) ends here: OnOK decides.
    void accept() override;

protected:
    // The host's OK checks and copy-back; false keeps the dialog open.
    virtual bool OnOK() { return true; }
    void showEvent(QShowEvent* event) override;

    QVBoxLayout* MainColumn() const { return m_column; }

private:
    QTabBar* m_tabs;
    QStackedWidget* m_stack;
    QWidget* m_blank;
    QList<QPointer<QWidget>> m_tabPages;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QHBoxLayout* m_outer;
    QVBoxLayout* m_column;
    QWidget* m_panel = nullptr;
    bool m_panelOpen = false;
    int m_closedWidth = 0;
};

// Names a widget after its control id ("idc_<id>") and returns it.
template <class W>
W* WithId(W* widget, int id)
{
    widget->setObjectName(QStringLiteral("idc_%1").arg(id));
    return widget;
}
