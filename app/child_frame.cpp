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
}

} // namespace pellanor
