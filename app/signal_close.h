#pragma once
// Closes the main window when the system asks the program to end (SIGTERM,
// SIGINT, SIGHUP), the same way as its close button: changed labels are
// offered for saving and the window state is kept. The dialogs and messages
// up at that moment are closed first, topmost first, as their close boxes
// would; a window that stays open (Cancel at a question) keeps the program
// running. Once the main window has closed, every event loop returns and the
// program ends, also when it was still starting.
class QWidget;

namespace pellanor {

void CloseOnTerminationSignals(QWidget* mainWindow);

// True once a termination signal has closed the main window: the program
// ends and runs no event loop any more.
bool EndedOnTerminationSignal();

} // namespace pellanor
