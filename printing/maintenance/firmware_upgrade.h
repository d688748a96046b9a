#pragma once
// Replacing a printer's firmware, from a local upgrade file or from the
// maker's download server, as the upgrade button runs it:
//
//   (online: fetch the service password text, ask for the password)
//   confirm -> connect -> firmware report -> fetch or read the image, check
//   it against the report -> run state
//     "App":  updater command -> wait for the restart -> reconnect -> run state
//     "Boot": download the image after its header -> result
//
// Every step waits for a report of its own connection; every failure ends
// with its message and the button enabled again. Questions and messages go
// through the program's prompts, the password through a hook.
#include "printing/job/portlinq_callbacks.h"
#include "printing/job/report_router.h"
#include "printing/maintenance/bounded_fetch.h"
#include "printing/maintenance/upgrade_image.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace pellanor {

class FirmwareUpgradeController : public QObject {
    Q_OBJECT
public:
    enum class Source { Local, Online };
    enum Result { Success = 0, Failure = 1, TimedOut = 2 };

    struct Timing {
        std::chrono::milliseconds restartGiveUp { 120000 }; // the printer must be back within this
        std::chrono::milliseconds restartPoll { 10 }; // how often the restart wait looks
        std::chrono::milliseconds reconnectRetry { 500 }; // network and serial: between opens
        std::chrono::milliseconds animationStep { 1000 };
    };

    // Shows the password dialog over the server's text; true when it ended with OK.
    using PasswordPrompt = std::function<bool(const QByteArray& expectedText)>;

    explicit FirmwareUpgradeController(QObject* parent = nullptr);
    // Leaves the printer connection it uses; the last window to leave closes it.
    ~FirmwareUpgradeController() override;

    void SetPasswordPrompt(PasswordPrompt prompt) { m_passwordPrompt = std::move(prompt); }
    void SetTiming(const Timing& timing) { m_timing = timing; }
    // The server online upgrades use; the settings' until set.
    void SetServer(const DownloadServer& server) { m_server = server; }

    // The upgrade button. Does nothing while an upgrade runs.
    void Start(Source source, const QString& localPath, const PrinterPort& port);
    // False while the button is disabled.
    bool IsIdle() const { return m_step == Step::Idle; }
    QString Status() const { return m_status; }
    ConnectionHandle Connection() const { return m_handle; }

    // A report of Portlinq, on the user-interface thread.
    void OnReport(const ConnectionReport& report);

signals:
    void StatusChanged(const QString& text);
    void IdleChanged(bool idle);
    // The printer's verdict on the download (Result), after its message.
    void Finished(int result);

private:
    enum class Step { Idle, Password, Report, Image, RunState, Restart, Download };

    void Confirm();
    bool Connect();
    void AskFirmwareReport();
    void OnFirmwareReport(const ConnectionReport& report);
    void CheckImage(const QByteArray& file);
    void OnRunState(const ConnectionReport& report);
    void StartRestartWait();
    void OnRestartTick();
    void Reconnected();
    void StartDownload();
    void OnAnimationTick();
    void OnDownloadAnswer(const ConnectionReport& report);
    void Stop(const QString& message = {});
    void SetStep(Step step);
    void SetStatus(const QString& text);
    void SendCommand(int code, const char* param, int answerMode);
    void LeaveNetConnection();

    PrinterReportSubscription m_reports;
    PasswordPrompt m_passwordPrompt;
    Timing m_timing;
    std::optional<DownloadServer> m_server;
    BoundedFetch m_fetch;
    QTimer m_restartTimer;
    QTimer m_animationTimer;
    QElapsedTimer m_restartElapsed;
    QElapsedTimer m_sinceRetry;

    Step m_step = Step::Idle;
    Source m_source = Source::Local;
    QString m_localPath;
    PrinterPort m_port;
    ConnectionHandle m_handle = -1;
    FirmwareReport m_report;
    QByteArray m_image; // the whole upgrade file, header included
    QString m_status;
    bool m_reconnected = false;
    bool m_sawNoPrinter = false; // USB: the list was empty once during the restart
    bool m_connectionGone = false; // the printer ended the connection (as it does when it restarts)
    int m_animationDots = 0;
};

} // namespace pellanor
