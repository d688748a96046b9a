#pragma once
// Closes the main window when the system asks the program to end (SIGTERM,
// SIGINT, SIGHUP), the same way as its close button: changed labels are
// offered for saving and the window state is kept. The dialogs and messages
// up at that moment are closed first, topmost first, as their close boxes
// would; a window that stays open (Cancel at a question) keeps the program
// running. Once the main window has closed, every event loop returns and the
// program ends, also when it was still starting. One question per request:
// a request that comes while the close of the one before is still asking
// (its save question, or what that led to, is up) ends the program at once,
// without another question and without saving.
class QWidget;

namespace pellanor {

void CloseOnTerminationSignals(QWidget* mainWindow);

// The window manager's close of the main window (its close box) while long
// work runs under its progress dialog (a label's records loading), which
// blocks the window, acts as a termination request does
// (EndOnTerminationRequest): the work is cancelled, changed labels are
// offered for saving and the program ends. On X11; elsewhere nothing.
void EndOnCloseBoxDuringLongWork(QWidget* mainWindow);

// A write past the process's file-size limit (RLIMIT_FSIZE) fails with
// EFBIG and is reported like any failed write, instead of its signal ending
// the program with every window's unsaved work.
void IgnoreFileSizeLimitSignal();

// What a termination signal does: the dialogs and messages up are closed,
// topmost first, as their close boxes would; one that stays open (a question
// answered Cancel) keeps the program running, and so does a Cancel at the
// main window's save question. The main window is closed once the event
// loops of the dialogs closed have returned (a dialog's caller finishes
// first), then the program ends. A request while the one before is still
// asking ends the program without closing anything more: every event loop
// returns, and the question up counts as Cancel, so nothing is saved.
void EndOnTerminationRequest(QWidget* mainWindow);

// True once a termination signal has closed the main window: the program
// ends and runs no event loop any more.
bool EndedOnTerminationSignal();

} // namespace pellanor
