#include "print_dialogs/print_command.h"

#include "config/config_store.h"
#include "model/component_factory.h"
#include "model/label_stream.h"
#include "model/ui_prompts.h"
#include "platform/rowvane/connection.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"
#include "printing/job/print_output.h"
#include "print_dialogs/print_dialog.h"
#include "print_dialogs/print_progress_dialog.h"
#include "print_dialogs/printing_texts.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace pellanor {
namespace {

constexpr int kAlreadyPrintingText = 91108;

// The print dialog itself unless tests script another.
PrintDialogHook& DialogHook()
{
    static PrintDialogHook hook = &RunPrintDialog;
    return hook;
}

PrintJob::Options& JobOptions()
{
    static PrintJob::Options options;
    return options;
}

// The work areas whose printer is to get the out-of-paper sensor mode before
// the next job's first page: the advanced settings were confirmed in their
// print dialog (also when it then only sent the self-test).
std::vector<QPointer<QWidget>>& SensorModePending()
{
    static std::vector<QPointer<QWidget>> pending;
    return pending;
}

bool SensorModeRequested(QWidget* workArea)
{
    const auto& pending = SensorModePending();
    return std::find(pending.begin(), pending.end(), workArea) != pending.end();
}

// Takes the work area's request, so that only one job sends the sensor mode.
void TakeSensorModeRequest(QWidget* workArea)
{
    std::erase_if(SensorModePending(), [workArea](const QPointer<QWidget>& area) { return !area || area == workArea; });
}

// The jobs started, with their work areas (user-interface thread only).
std::vector<std::pair<QPointer<QWidget>, QPointer<PrintJob>>>& StartedJobs()
{
    static std::vector<std::pair<QPointer<QWidget>, QPointer<PrintJob>>> jobs;
    return jobs;
}

// The port kind the configuration's print way names.
std::int32_t PortKindOfPrintWay(const QString& way)
{
    if (way == QStringLiteral("SerialPort"))
        return PORT_SERIAL;
    if (way == QStringLiteral("Net"))
        return PORT_NET;
    return PORT_USB;
}

QString PrintWayOfPortKind(std::int32_t portKind)
{
    switch (portKind) {
    case PORT_NET: return QStringLiteral("Net");
    case PORT_SERIAL: return QStringLiteral("SerialPort");
    default: return QStringLiteral("Usb");
    }
}

// The dialog's connections, page and settings into the label; contents
// evaluated again.
void TakeOver(CLabelModel& label, const PrintDialogRequest& request)
{
    const CLabelModel::ChangeBatch batch(label);
    label.SetConnections(request.connections);
    for (const DbConnectionRecord& connection : label.Connections()) {
        ApplyDbConnection(connection.AdoHandle, connection);
        Ado_UpdateRecord(connection.AdoHandle);
    }
    for (CComponentManager* component : label.Components()) {
        UpdateComponentContent(component);
        RefreshComponentContent(component);
    }
    label.RefreshContents();
    label.SetPageAttrib(request.page);
    label.SetPrintSettings(request.settings);
    label.SetModified(1);
}

// Reads the label's connections that have no records yet (their reading
// was cancelled when the label opened), the windows answering meanwhile, as
// the dialog shows their fields and the job their records. False when the
// user cancelled that reading too.
bool ReadUnreadConnections(const CLabelModel& label)
{
    std::vector<int> unread;
    for (const DbConnectionRecord& connection : label.Connections())
        if (const auto found = rowvane::FindConnection(connection.AdoHandle); found && !found->HasRecords())
            unread.push_back(connection.AdoHandle);
    const std::vector<rowvane::RecordsRead> results = ReadConnectionsCancellable(unread);
    return std::none_of(
        results.begin(), results.end(), [](const rowvane::RecordsRead& read) { return read.cancelled; });
}

// The choices into the configuration, in the order the settings file expects.
void StoreChoices(const PageAttribBlock& page, const PrintSettingsBlock& settings)
{
    Cfg_SetGap(static_cast<int>(page.GapSize));
    Cfg_SetPageType(page.PageType);
    Cfg_SetPrintMode1(page.PrintMode1);
    Cfg_SetSpeed(page.Speed);
    Cfg_SetDensity(page.Density);
    Cfg_SetPrintShiftX(static_cast<int>(page.ReferenceX));
    Cfg_SetPrintShiftY(static_cast<int>(page.ReferenceY));
    Cfg_SetCompress(settings.compressed);
    Cfg_SetSameNumber(settings.copies);
    Cfg_SetSerialNumber(settings.labelCount);
    Cfg_SetSaveSerialNumber(settings.saveLabelCount);
    Cfg_SetSaveSameNumber(settings.saveCopies);
    Cfg_SetOutPaperSensor(settings.outPaperSensor);
    Cfg_SetPrintWay(PrintWayOfPortKind(settings.portKind));
    if (settings.portKind == PORT_NET) {
        Cfg_SetNetPort(settings.tcpPort);
        Cfg_SetNetIP(settings.ip);
    }
}

std::unique_ptr<PrintJob> StartJob(QWidget* workArea, const std::vector<CLabelModel*>& labels)
{
    PrintJob::Options options = JobOptions();
    // A job into the print file reaches no printer, nor does one whose port
    // does not open: the request waits for the next job that does.
    options.sendSensorMode
        = labels.front()->PrintSettings().printKind != PRINT_TO_FILE && SensorModeRequested(workArea);
    auto job = std::make_unique<PrintJob>(labels, options);
    if (options.sendSensorMode)
        QObject::connect(job.get(), &PrintJob::PortOpened, job.get(),
            [area = QPointer<QWidget>(workArea)] { TakeSensorModeRequest(area); });
    const int kind = job->Kind();
    CDlgPringProgress* dialog = kind == PRINT_WITH_FEEDBACK || kind == PRINT_SCAN_CHECK
        ? new CDlgPringProgress2(job.get(), kind, workArea)
        : new CDlgPringProgress(job.get(), workArea);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    job->Start(); // the dialog is up
    auto& started = StartedJobs();
    std::erase_if(started, [](const auto& entry) { return !entry.first || !entry.second; });
    started.emplace_back(workArea, job.get());
    return job;
}

} // namespace

void SetPrintDialogHook(PrintDialogHook hook)
{
    DialogHook() = std::move(hook);
}

const PrintDialogHook& GetPrintDialogHook()
{
    return DialogHook();
}

void SetPrintJobOptions(const PrintJob::Options& options)
{
    JobOptions() = options;
}

PrintJob* RunningPrintJob(QWidget* workArea)
{
    for (const auto& [area, job] : StartedJobs()) {
        if (area == workArea && job && job->IsRunning())
            return job.data();
    }
    return nullptr;
}

std::unique_ptr<PrintSession> RunPrintCommand(QWidget* workArea, const std::vector<CLabelModel*>& labels)
{
    if (labels.empty() || labels.front() == nullptr)
        return nullptr;
    if (RunningPrintJob(workArea)) {
        Prompts().ShowMessage(Lang_Text(kAlreadyPrintingText));
        return nullptr;
    }
    CLabelModel& first = *labels.front();
    // A work area closed while the connections were read prints nothing
    // and says nothing.
    const QPointer<QWidget> area = workArea;
    const bool shown = workArea && workArea->isVisible();
    const bool read = ReadUnreadConnections(first);
    if (workArea && (!area || (shown && !area->isVisible())))
        return nullptr;
    if (!read) {
        Prompts().ShowMessage(Lang_Text(kTextReadingCancelledNothingPrinted));
        return nullptr;
    }
    PrintDialogRequest request;
    request.label = &first;
    request.settings = first.PrintSettings();
    // The connection of the last print: the dialog starts from it where the
    // label names no network printer of its own.
    request.settings.portKind = PortKindOfPrintWay(Cfg_CachedPrintWay());
    request.settings.ip = Cfg_GetNetIP();
    request.settings.tcpPort = Cfg_GetNetPort();
    request.settings.outPaperSensor = Cfg_GetOutPaperSensor();
    request.page = first.PageAttrib();
    request.connections = first.Connections();
    request.parent = workArea;
    const PrintDialogAnswer answer = DialogHook() ? DialogHook()(request) : PrintDialogAnswer::Cancel;
    if (answer == PrintDialogAnswer::Cancel)
        return nullptr;

    TakeOver(first, request);
    StoreChoices(request.page, request.settings);
    if (request.advancedChanged && workArea) {
        if (!SensorModeRequested(workArea))
            SensorModePending().emplace_back(workArea);
    }
    if (answer == PrintDialogAnswer::SelfTest) {
        QString message;
        const PortlinqEntryPoints& portlinq = JobOptions().portlinq ? *JobOptions().portlinq : g_PortlinqEntryPoints;
        // Either way the user is told: the print dialog has closed.
        Prompts().ShowMessage(
            SendSelfTest(request.settings, portlinq, message) ? Lang_Text(kTextSelfTestSent) : message);
        return nullptr;
    }
    PageAttribBlock page = first.PageAttrib();
    page.PrintDir = request.settings.directionCode;
    page.PrintAsPageMode = request.settings.printMode;
    first.SetPageAttrib(page);
    return StartJob(workArea, labels);
}

} // namespace pellanor
