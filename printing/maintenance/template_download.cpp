#include "printing/maintenance/template_download.h"

#include "config/config_store.h"
#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "printing/job/portlinq_binding.h"
#include "printing/maintenance/maintenance_texts.h"

#include <QFile>
#include <QFileInfo>

namespace pellanor {

void LoadTemplateNetAddress(PrinterPort& port)
{
    port.ip = (static_cast<uint32_t>(Cfg_GetDTNetIP1() & 0xFF) << 24)
        | (static_cast<uint32_t>(Cfg_GetDTNetIP2() & 0xFF) << 16)
        | (static_cast<uint32_t>(Cfg_GetDTNetIP3() & 0xFF) << 8) | static_cast<uint32_t>(Cfg_GetDTNetIP4() & 0xFF);
    port.tcpPort = Cfg_GetDTNetPort();
}

void SaveTemplateNetAddress(const PrinterPort& port)
{
    Cfg_SetDTNetIP1(static_cast<int>((port.ip >> 24) & 0xFF));
    Cfg_SetDTNetIP2(static_cast<int>((port.ip >> 16) & 0xFF));
    Cfg_SetDTNetIP3(static_cast<int>((port.ip >> 8) & 0xFF));
    Cfg_SetDTNetIP4(static_cast<int>(port.ip & 0xFF));
    Cfg_SetDTNetPort(port.tcpPort);
}

TemplateDownloadController::TemplateDownloadController(QObject* parent)
    : QObject(parent), m_reports([this](const ConnectionReport& report) { OnReport(report); })
{
    m_tick.setInterval(100);
    connect(&m_tick, &QTimer::timeout, this, &TemplateDownloadController::OnTick);
}

TemplateDownloadController::~TemplateDownloadController()
{
    m_tick.stop();
    LeaveConnection();
}

bool TemplateDownloadController::Download(const QString& path, const PrinterPort& port)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        Prompts().ShowMessage(Lang_Text(kTextOpenFileFailed));
        return false;
    }
    if (file.size() > kMaxTemplateBytes) {
        Prompts().ShowMessage(Lang_Text(kTextTemplateTooLarge));
        return false;
    }
    QByteArray bytes = file.read(kMaxTemplateBytes + 1);
    if (bytes.size() > kMaxTemplateBytes || file.error() != QFileDevice::NoError) {
        Prompts().ShowMessage(
            bytes.size() > kMaxTemplateBytes ? Lang_Text(kTextTemplateTooLarge) : Lang_Text(kTextOpenFileFailed));
        return false;
    }
    m_bytes = std::move(bytes);

    m_progress = 0;
    emit ProgressChanged(m_progress);
    m_elapsed.start();
    m_tick.start();

    // One network connection per window: the previous one is left first. A
    // USB printer or serial line keeps its one connection.
    if (m_port.kind == PORT_NET)
        LeaveConnection();
    if (port.kind == PORT_NET)
        SaveTemplateNetAddress(port);
    const ConnectionHandle previous = m_handle;
    m_port = port;
    m_handle = m_reports.Open(port);
    if (previous >= 0 && previous != m_handle)
        m_reports.Leave(previous);
    // A connection that failed sends nothing; the wait then ends in its time-out.
    if (m_handle >= 0 && g_PortlinqEntryPoints.QVZ_SendBuffer)
        g_PortlinqEntryPoints.QVZ_SendBuffer(
            m_handle, m_reports.Tag(), m_bytes.constData(), static_cast<int>(m_bytes.size()));
    return true;
}

void TemplateDownloadController::OnReport(const ConnectionReport& report)
{
    if (!IsRunning() || report.handle != m_handle || report.code() != CB_TRANSFER_RESULT || report.timeoutMs != 0)
        return;
    const int length = std::min<int>(report.codeAndLength & 0xFF, 100);
    const bool ok = report.data.left(length) == "OK";
    Finish(ok, ok ? Lang_Text(kTextDownloadDone) : Lang_Text(kTextDownloadFailed));
}

void TemplateDownloadController::OnTick()
{
    if (m_elapsed.elapsed() >= m_timeout.count()) {
        Finish(false, Lang_Text(kTextDownloadTimedOut));
        return;
    }
    m_progress = m_progress >= 100 ? 10 : m_progress + 10;
    emit ProgressChanged(m_progress);
}

void TemplateDownloadController::Finish(bool success, const QString& message)
{
    m_tick.stop();
    m_progress = 100;
    emit ProgressChanged(m_progress);
    // Told without waiting: the end comes from the printer's answer or the
    // timer, and the dialog may close while the message is up.
    Prompts().ShowNotice(message, nullptr);
    emit Finished(success);
}

void TemplateDownloadController::LeaveConnection()
{
    // Closed only when no other window uses it (and not at all when the
    // printer ended it).
    if (m_handle >= 0)
        m_reports.Leave(m_handle);
    m_handle = -1;
}

} // namespace pellanor
