#pragma once
// Closes the main window when the system asks the program to end (SIGTERM,
// SIGINT, SIGHUP), the same way as its close button: changed labels are
// offered for saving and the window state is kept.
class QWidget;

namespace pellanor {

void CloseOnTerminationSignals(QWidget* mainWindow);

} // namespace pellanor
