#pragma once
// Failures the printer communication library reports instead of showing
// message boxes of its own: a network connection that could not be made, a
// serial line that did not take its speed, data bits or parity. The library
// calls back on the thread that made the failing open (the print thread, a
// dialog's thread); each report is copied there and handed, queued, to the
// user-interface thread, where the program shows it.
#include <QString>

#include <functional>

namespace pellanor {

struct PortlinqFailure {
    QString port; // "192.168.1.20:9100", "COM3"
    QString title;
    QString text;
};

using PortlinqFailureHandler = std::function<void(const PortlinqFailure& failure)>;

// User-interface thread, after LoadPortlinq: binds the library's report
// callback (once per process; a later call only replaces the handler).
// From then on the handler runs on this thread, once for each failure of an
// open that named an owner; a failure of an open without one (user value
// null: no window owns the connection) is dropped. False when the library is
// not loaded or lacks the export.
bool BindPortlinqFailures(PortlinqFailureHandler handler);

// Any thread: how many failures of opens made on the calling thread have
// been handed on to the handler so far. An open that raises the count has
// been told to the user by the library's own report, naming the port.
unsigned PortlinqFailuresToldFromThisThread();

} // namespace pellanor

// Any thread: the program's report callback (user is the binding's own).
extern "C" void PortlinqFailureCallback(void* user, void* owner, const char* port, const char* title, const char* text);
