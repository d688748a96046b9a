#pragma once
// The child window of one work area: its close asks the work area first. A
// window whose work area waits for a reading when it closes is destroyed once
// the reading has returned.
#include <QMdiSubWindow>
#include <QPointer>

namespace pellanor {

class CWorkAreaBase;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(CWorkAreaBase* workArea, QWidget* parent = nullptr);

    CWorkAreaBase* WorkArea() const { return m_workArea; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<CWorkAreaBase> m_workArea;
};

} // namespace pellanor
