#include "app/child_frame.h"

#include "design/work_area_base.h"

#include <QCloseEvent>

namespace pellanor {

CChildFrame::CChildFrame(CWorkAreaBase* workArea, QWidget* parent) : QMdiSubWindow(parent), m_workArea(workArea)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (workArea)
        setWidget(workArea);
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    // A 0 (Cancel, or a save that failed or was cancelled) keeps the child
    // and its labels as they are.
    if (m_workArea && m_workArea->CanCloseLabels() == 0) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted() || !m_workArea)
        return;
    m_workArea->SetClosed();
    // A command of the work area still waits for a reading and goes on once
    // it returns: the window leaves the screen and the window list now, and
    // is destroyed only then.
    if (m_workArea->WaitsForReading()) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        connect(m_workArea, &CWorkAreaBase::ReadingWaitsEnded, this, &QObject::deleteLater);
    }
}

} // namespace pellanor
