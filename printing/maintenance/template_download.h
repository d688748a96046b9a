#pragma once
// Sending a print template (".frm", at most 128 KiB) unchanged to a printer,
// which stores it and answers with its transfer result: "OK" is success,
// anything else failure, silence a time-out. The progress value cycles while
// the window waits. Messages go through the program's prompts.
#include "printing/job/portlinq_callbacks.h"
#include "printing/job/report_router.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace pellanor {

class TemplateDownloadController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxTemplateBytes = 131072;
    static constexpr std::chrono::milliseconds kDefaultTimeout { 100001 };

    explicit TemplateDownloadController(QObject* parent = nullptr);
    // Leaves the printer connection it uses; the last window to leave closes it.
    ~TemplateDownloadController() override;

    void SetTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Reads the file at path and sends it over port; a network address is
    // saved as the one the next template download starts with. False (after
    // its message) when the file cannot be read or is too large.
    bool Download(const QString& path, const PrinterPort& port);
    bool IsRunning() const { return m_tick.isActive(); }
    ConnectionHandle Connection() const { return m_handle; }

    // A report of Portlinq, on the user-interface thread.
    void OnReport(const ConnectionReport& report);

signals:
    void ProgressChanged(int value);
    // After the outcome's message: true when the printer answered "OK".
    void Finished(bool success);

private:
    void OnTick();
    void Finish(bool success, const QString& message);
    void LeaveConnection();

    PrinterReportSubscription m_reports;
    QTimer m_tick;
    QElapsedTimer m_elapsed;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    int m_progress = 0;
    PrinterPort m_port;
    ConnectionHandle m_handle = -1;
    QByteArray m_bytes;
};

// The network address template downloads start with, and saving it.
void LoadTemplateNetAddress(PrinterPort& port);
void SaveTemplateNetAddress(const PrinterPort& port);

} // namespace pellanor
