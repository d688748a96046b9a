#pragma once
// The list of the open work areas: the chosen ones are activated, saved or
// closed (closing asks about changed labels as the tab's close does).
#include "app/child_frame.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QListWidget;
class QPushButton;

namespace pellanor {

class CMainFrame;

class CWindowListDlg : public QDialog {
    Q_OBJECT
public:
    explicit CWindowListDlg(CMainFrame& frame, QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    // The work areas chosen in the list that are still open.
    QList<CChildFrame*> Chosen() const;
    // Activate: the one chosen work area comes to the front, the list closes.
    void OnActivate();
    void OnSave();
    void OnCloseWindows();

private:
    void Fill();
    void UpdateButtons();

    CMainFrame& m_frame;
    QListWidget* m_list = nullptr;
    QList<QPointer<CChildFrame>> m_entries; // by row
    QPushButton* m_activate = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace pellanor
