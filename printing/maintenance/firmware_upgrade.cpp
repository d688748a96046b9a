/*
 * Runs a firmware upgrade as a chain of steps driven by printer reports, fetch results and timers.
 * Start leads through Confirm and Connect to the firmware report, then to CheckImage and the run
 * state, which leads either to a restart wait and back to the run state, or to the download. The
 * current step decides which report code OnReport accepts, so a step is set before its command is
 * sent. Stop is the shared way back to idle; it does not close the connection.
 */
#include "printing/maintenance/firmware_upgrade.h"

#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "printing/job/portlinq_binding.h"
#include "printing/job/usb_printers.h"
#include "printing/maintenance/maintenance_texts.h"

#include <QPointer>

namespace pellanor {

namespace {

QString Caption()
{
    return Lang_Text(kTextUpgradeTitle);
}

constexpr int kRunStateMaxChars = 63;

QString WithDots(const QString& text, int dots)
{
    return text + QString(dots, QLatin1Char('.'));
}

} // namespace

FirmwareUpgradeController::FirmwareUpgradeController(QObject* parent)
    : QObject(parent), m_reports([this](const ConnectionReport& report) { OnReport(report); }), m_fetch(this)
{
    connect(&m_restartTimer, &QTimer::timeout, this, &FirmwareUpgradeController::OnRestartTick);
    connect(&m_animationTimer, &QTimer::timeout, this, &FirmwareUpgradeController::OnAnimationTick);
}

FirmwareUpgradeController::~FirmwareUpgradeController()
{
    m_restartTimer.stop();
    m_animationTimer.stop();
    m_fetch.Cancel();
    LeaveNetConnection();
}

void FirmwareUpgradeController::Start(Source source, const QString& localPath, const PrinterPort& port)
{
    if (!IsIdle())
        return;
    m_source = source;
    m_localPath = localPath;
    m_port = port;
    if (source == Source::Local) {
        Confirm();
        return;
    }
    const ServerUrl url = MakeServerUrl(m_server.value_or(DownloadServer::FromSettings()), PasswordTextPath());
    if (!url.error.isEmpty()) {
        Prompts().ShowMessage(url.error);
        return;
    }
    SetStep(Step::Password);
    m_fetch.Start(url.url, kMaxPasswordTextBytes, [this](const FetchResult& fetched) {
        if (!fetched.ok()) {
            Stop(fetched.error);
            return;
        }
        // Idle again before the prompt, so a refusal has nothing to undo. With no prompt set,
        // accepted is false and the upgrade ends here.
        SetStep(Step::Idle);
        // The window that asks for the password may close while it asks.
        const QPointer<FirmwareUpgradeController> alive(this);
        const bool accepted = m_passwordPrompt && m_passwordPrompt(fetched.body);
        if (alive && accepted)
            Confirm();
    });
}

// Runs while the step is still Idle, so each early return leaves the controller ready for another
// Start. The step changes once the connection is open.
void FirmwareUpgradeController::Confirm()
{
    if (m_source == Source::Local && m_localPath.isEmpty()) {
        Prompts().ShowMessage(Lang_Text(kTextChooseUpgradeFile));
        return;
    }
    // A local file that cannot be an upgrade file is told before anything
    // is asked or sent; it is read once, and checked against the printer's
    // report when that comes.
    m_image.clear();
    if (m_source == Source::Local) {
        LocalUpgradeFile file = ReadLocalUpgradeFile(m_localPath);
        if (!file.error.isEmpty()) {
            Prompts().ShowMessage(file.error);
            return;
        }
        m_image = std::move(file.bytes);
    }
    if (!Prompts().AskYesNo(Lang_Text(kTextConfirmUpgrade), Caption())) {
        m_image.clear();
        return;
    }
    SetStatus(Lang_Text(kTextConnecting));
    if (!Connect()) {
        SetStatus(Lang_Text(kTextConnectFailed));
        m_image.clear();
        return;
    }
    m_reconnected = false;
    SetStatus(Lang_Text(kTextReadingState));
    // Set before the command goes out, as OnReport drops a firmware report in any other step.
    SetStep(Step::Report);
    SendCommand(CMD_REPORT_FIRMWARE, nullptr, 1);
}

bool FirmwareUpgradeController::Connect()
{
    if (m_port.kind == PORT_USB) {
        if (g_UsbPrinters.GetSize() == 0) {
            Prompts().ShowMessage(Lang_Text(kTextConnectPrinter));
            return false;
        }
        if (g_UsbPrinters.GetSize() > 1) {
            Prompts().ShowMessage(Lang_Text(kTextOnlyOnePrinter));
            return false;
        }
        // Looked up at every connect rather than taken from Start's port, since the printer may be
        // listed under another path after its restart.
        m_port.devicePath = QString::fromUtf16(g_UsbPrinters.GetAt(0).devicePath);
    } else {
        LeaveNetConnection(); // one network connection per window
    }
    m_handle = m_reports.Open(m_port);
    m_connectionGone = false;
    if (m_handle < 0) {
        if (m_port.kind == PORT_USB)
            Prompts().ShowMessage(Lang_Text(kTextCheckUsbCable));
        return false;
    }
    SendCommand(m_port.kind == PORT_USB ? CMD_INTERFACE_USB : CMD_INTERFACE_NET, "", 0);
    return true;
}

void FirmwareUpgradeController::OnReport(const ConnectionReport& report)
{
    // Reports of an earlier connection carry another handle and are dropped; the second test keeps
    // a report with handle -1 from matching while no connection is open.
    if (report.handle != m_handle || m_handle < 0)
        return;
    // A lost link is just noted, since a restarting printer causes one; OnRestartTick waits for it
    // on network and serial ports.
    if (report.codeAndLength == LINK_LOST_REPORT) {
        m_connectionGone = true;
        return;
    }
    switch (m_step) {
    case Step::Report:
        if (report.code() == CMD_REPORT_FIRMWARE)
            OnFirmwareReport(report);
        break;
    case Step::RunState:
        if (report.code() == CMD_REPORT_RUNSTATUS)
            OnRunState(report);
        break;
    case Step::Download:
        if (report.code() == CMD_DOWNLOAD)
            OnDownloadAnswer(report);
        break;
    default: break;
    }
}

void FirmwareUpgradeController::OnFirmwareReport(const ConnectionReport& report)
{
    if (report.timeoutMs != 0) {
        Stop(Lang_Text(kTextVersionTimedOut));
        return;
    }
    const std::optional<FirmwareReport> parsed = FirmwareReport::Parse(report.data);
    if (!parsed) {
        Stop(Lang_Text(kTextReportWrongLength));
        return;
    }
    SetStatus(Lang_Text(kTextVersionRead));
    m_report = *parsed;
    SetStep(Step::Image);
    if (m_source == Source::Local) {
        // The extra QByteArray shares the bytes and holds them: CheckImage may call Stop, which
        // clears m_image while the parameter is still in use.
        CheckImage(QByteArray(m_image));
        return;
    }
    const std::optional<QString> path = OnlineImagePath(m_report);
    if (!path) {
        Stop(Lang_Text(kTextReportNamesNoFile));
        return;
    }
    const ServerUrl url = MakeServerUrl(m_server.value_or(DownloadServer::FromSettings()), *path);
    if (!url.error.isEmpty()) {
        Stop(url.error);
        return;
    }
    m_fetch.Start(url.url, kMaxOnlineImageBytes, [this](const FetchResult& fetched) {
        if (!fetched.ok())
            Stop(fetched.error);
        else
            CheckImage(fetched.body);
    });
}

void FirmwareUpgradeController::CheckImage(const QByteArray& file)
{
    const ImageCheck check = CheckUpgradeImage(file, m_report);
    switch (check) {
    case ImageCheck::TooShort:
    case ImageCheck::NoModel:
    case ImageCheck::OtherModel: Stop(ImageCheckText(check)); return;
    case ImageCheck::Older:
    case ImageCheck::Same: {
        // The window, and this controller with it, may be gone when the question returns; after
        // that no member may be touched.
        const QPointer<FirmwareUpgradeController> alive(this);
        const bool goOn = Prompts().AskYesNo(ImageCheckText(check), Caption());
        if (!alive)
            return;
        if (!goOn) {
            Stop();
            return;
        }
        break;
    }
    case ImageCheck::Newer: break;
    }
    m_image = file;
    // Only a file that fits the printer gets this far: now the printer may
    // restart and take it. Told without waiting, like the step's other texts.
    Prompts().ShowNotice(Lang_Text(kTextRestartNotice), nullptr);
    SetStep(Step::RunState);
    SendCommand(CMD_REPORT_RUNSTATUS, nullptr, 1);
}

void FirmwareUpgradeController::OnRunState(const ConnectionReport& report)
{
    // A time-out becomes an empty state, matches neither word and ends as not supported.
    const QByteArray state = report.timeoutMs != 0 ? QByteArray() : report.data.left(kRunStateMaxChars);
    if (state.compare("App", Qt::CaseInsensitive) == 0) {
        m_reconnected = false;
        SetStatus(Lang_Text(kTextRestartingFromApp));
        SendCommand(CMD_SET_UPDATER, nullptr, 1);
        StartRestartWait();
    } else if (state.compare("Boot", Qt::CaseInsensitive) == 0) {
        m_reconnected = false;
        SetStatus(Lang_Text(kTextReadingVersionInBoot));
        StartDownload();
    } else {
        Stop(Lang_Text(kTextNotSupported));
    }
}

// Starts two clocks: one for giving up, one for spacing the reopen attempts. The first attempt
// therefore comes one retry interval from now at the earliest.
void FirmwareUpgradeController::StartRestartWait()
{
    SetStep(Step::Restart);
    m_sawNoPrinter = false;
    m_restartElapsed.start();
    m_sinceRetry.start();
    m_restartTimer.start(m_timing.restartPoll);
}

void FirmwareUpgradeController::OnRestartTick()
{
    const qint64 elapsed = m_restartElapsed.elapsed();
    // One dot per full second, at most three: 2400 ms gives two, 9000 ms gives three.
    SetStatus(WithDots(Lang_Text(kTextRestarting), static_cast<int>(std::min<qint64>(3, elapsed / 1000))));
    if (elapsed >= m_timing.restartGiveUp.count()) {
        Stop(Lang_Text(kTextNoRestart));
        return;
    }
    // A printer listed at first may be the entry from before the restart. With list sizes 1, 1, 0,
    // 0, 1 on successive ticks, the fifth tick reconnects.
    if (m_port.kind == PORT_USB) {
        // Back when discovery has missed the printer once and lists one again.
        if (g_UsbPrinters.GetSize() == 0)
            m_sawNoPrinter = true;
        else if (m_sawNoPrinter)
            Reconnected();
        return;
    }
    // Network and serial: the printer dropped its connection when it went
    // down; it is back when a new one opens.
    if (!m_connectionGone || m_sinceRetry.elapsed() < m_timing.reconnectRetry.count())
        return;
    // Restarted before the open, so a failed attempt too is followed by a pause. As
    // m_connectionGone stays true then, a later tick tries again.
    m_sinceRetry.restart();
    LeaveNetConnection();
    // Held apart from m_handle, so a failed serial open leaves the old handle in place; a network
    // handle is -1 by now.
    const ConnectionHandle handle = m_reports.Open(m_port);
    if (handle < 0)
        return;
    m_handle = handle;
    m_connectionGone = false;
    Reconnected();
}

void FirmwareUpgradeController::Reconnected()
{
    m_restartTimer.stop();
    SetStatus(Lang_Text(kTextRestartedReconnecting));
    m_reconnected = true;
    if (m_port.kind == PORT_USB) {
        if (!Connect()) {
            // Each USB failure in Connect has shown its message already, so Stop gets no text.
            Stop();
            return;
        }
    } else {
        // The tick has opened this connection, so just the interface command of Connect is left to
        // send.
        SendCommand(CMD_INTERFACE_NET, "", 0);
    }
    SetStatus(Lang_Text(kTextRestartedReadingState));
    SetStep(Step::RunState);
    SendCommand(CMD_REPORT_RUNSTATUS, nullptr, 1);
}

void FirmwareUpgradeController::StartDownload()
{
    SetStep(Step::Download);
    m_animationDots = 0;
    SetStatus(Lang_Text(kTextUpgrading));
    m_animationTimer.start(m_timing.animationStep);
    char name[] = "*.qvz";
    if (g_PortlinqEntryPoints.QVZ_DownloadEx)
        g_PortlinqEntryPoints.QVZ_DownloadEx(m_handle, m_reports.Id(), name, m_image.constData() + kUpgradeHeaderSize,
            static_cast<int>(m_image.size() - kUpgradeHeaderSize), 0x100000, 0);
    m_image.clear(); // Portlinq keeps its own copy
}

void FirmwareUpgradeController::OnAnimationTick()
{
    // Runs from 0 to 6 and starts over: after 5 comes 6, then 0.
    m_animationDots = (m_animationDots + 1) % 7;
    SetStatus(WithDots(Lang_Text(kTextUpgrading), m_animationDots));
}

// Success, failure and time-out end the upgrade; another answer returns early, with the step and
// the animation timer unchanged, to wait for the next report.
void FirmwareUpgradeController::OnDownloadAnswer(const ConnectionReport& report)
{
    int result;
    if (report.timeoutMs != 0)
        result = TimedOut;
    else if (report.data.compare("OK", Qt::CaseInsensitive) == 0)
        result = Success;
    else if (report.data.compare("error", Qt::CaseInsensitive) == 0)
        result = Failure;
    else
        return; // "NEXT": the next slice goes out
    m_animationTimer.stop();
    const QString text = result == Success ? Lang_Text(kTextUpgradeDone)
        : result == Failure                ? Lang_Text(kTextUpgradeFailed)
                                           : Lang_Text(kTextUpgradeTimedOut);
    SetStatus(text);
    // Back to idle before Finished is emitted, so a receiver of that signal finds IsIdle true and
    // may call Start.
    Stop(text);
    emit Finished(result);
}

// Also called from within a fetch callback: BoundedFetch has released its reply and moved the
// callback out by then, so Cancel has nothing left to abort. With an empty message the upgrade
// ends silently.
void FirmwareUpgradeController::Stop(const QString& message)
{
    m_restartTimer.stop();
    m_animationTimer.stop();
    m_fetch.Cancel();
    m_image.clear();
    SetStep(Step::Idle);
    // Told without waiting: the end comes from a printer's answer, a download
    // or a timer, and the dialog may close while the message is up.
    if (!message.isEmpty())
        Prompts().ShowNotice(message, nullptr);
}

// Tells listeners about crossings between idle and busy alone: Password to Idle emits true, Report
// to Image emits nothing.
void FirmwareUpgradeController::SetStep(Step step)
{
    const bool wasIdle = IsIdle();
    m_step = step;
    if (wasIdle != IsIdle())
        emit IdleChanged(IsIdle());
}

// Equal texts are dropped, so the restart wait, polling every 10 ms by default, emits a signal
// when its dots change and not at each tick.
void FirmwareUpgradeController::SetStatus(const QString& text)
{
    if (text == m_status)
        return;
    m_status = text;
    emit StatusChanged(text);
}

void FirmwareUpgradeController::SendCommand(int code, const char* param, int answerMode)
{
    if (g_PortlinqEntryPoints.QVZ_SendCmd)
        g_PortlinqEntryPoints.QVZ_SendCmd(m_handle, m_reports.Id(), code, param, answerMode);
}

void FirmwareUpgradeController::LeaveNetConnection()
{
    // Closed only when no other window uses it (and not at all when the
    // printer ended it). A USB printer's connection is left with the window.
    if (m_handle >= 0 && m_port.kind == PORT_NET) {
        m_reports.Leave(m_handle);
        // Makes a second call do nothing and lets OnReport drop what the left connection still
        // sends.
        m_handle = -1;
    }
}

} // namespace pellanor
