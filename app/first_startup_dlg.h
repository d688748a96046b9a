#pragma once
// The welcome dialog, shown at start-up when there is no file to open: new
// label, open a label or quit, each one press away. A fourth choice (new
// print template) is set up but stays hidden.
#include "app/icon_label.h"

#include <QDialog>

namespace pellanor {

class CDlgFirstStartup : public QDialog {
    Q_OBJECT
public:
    explicit CDlgFirstStartup(QWidget* parent = nullptr);

    // 1 new label, 2 open, 3 new print template, 0 quit; -1 when the dialog
    // ended by Enter, Esc or the close box.
    int GetChoice() const { return m_choice; }

    CCtlIconLabel& OpenControl() { return m_open; }
    CCtlIconLabel& NewLabelControl() { return m_newLabel; }
    CCtlIconLabel& NewTemplateControl() { return m_newTemplate; }
    CCtlIconLabel& QuitControl() { return m_quit; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnChoice(int id);

    CCtlIconLabel m_open;
    CCtlIconLabel m_newLabel;
    CCtlIconLabel m_newTemplate;
    CCtlIconLabel m_quit;
    int m_choice = -1;
};

} // namespace pellanor
