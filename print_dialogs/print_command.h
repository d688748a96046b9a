#pragma once
// The print command of a work area: it runs the print dialog on the first
// label's print settings, takes over what the dialog changed, stores the
// choices in the configuration, and then either sends the printer its
// self-test or starts the job with its progress dialog. The progress dialog
// is not modal to the application: the command returns the running job,
// which the work area keeps (one at a time) until it has ended.
#include "printing/job/print_session.h"
#include "printing/job/print_thread.h"
#include "print_dialogs/print_dialog_hook.h"

#include <memory>
#include <vector>

class QWidget;

namespace pellanor {

// The print dialog the command runs (the print dialog itself unless set);
// without one (empty), nothing is printed.
void SetPrintDialogHook(PrintDialogHook hook);
const PrintDialogHook& GetPrintDialogHook();

// What the command hands each job it starts (tests point it at their library
// or print file).
void SetPrintJobOptions(const PrintJob::Options& options);

// The print command over the work area's labels (pane order): the started
// job, or null when nothing was started (the dialog cancelled, a self-test,
// a job of this work area still running).
std::unique_ptr<PrintSession> RunPrintCommand(QWidget* workArea, const std::vector<CLabelModel*>& labels);

// The job of a work area still running, or null.
PrintJob* RunningPrintJob(QWidget* workArea);

} // namespace pellanor
