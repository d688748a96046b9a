#pragma once
// Where a print job's pages go: the printer connection named by the first
// label's print settings (through Portlinq), or the print file. Used by the
// print thread only, one page at a time.
#include "common/records/print_settings_block.h"
#include "printing/job/portlinq_binding.h"
#include "printing/job/print_job.h"
#include "printing/job/report_router.h"

#include <QSaveFile>
#include <QString>

#include <memory>

namespace pellanor {

class PrintOutput {
public:
    virtual ~PrintOutput() = default;
    // Opens the way; false with the reason when it cannot be used (nothing
    // has then been sent or written).
    virtual bool Open(QString& message) = 0;
    // One label's share of a page, in order; false when the way refused it,
    // with the reason (none when a printer's connection has gone away).
    virtual bool Write(const JobItems& items, QString& message) = 0;
    // The out-of-paper sensor mode, before the first page (printers only).
    virtual void SendSensorMode(int sensorMode) { (void)sensorMode; }
    // The end of a job that wrote every page it meant to (also one cancelled
    // after some pages): false with the reason when what was written could
    // not be kept. A job that failed does not close its output: a file then
    // stays as it was before the job.
    virtual bool Close(QString& message)
    {
        (void)message;
        return true;
    }
    // The printer reports every label it prints.
    virtual bool ReportsLabels() const = 0;
};

// The print file: print.prn in the user's home folder.
QString PrintFilePath();

// The connection of the settings' port (USB, network or serial), opened (or
// joined, when another window uses the printer) through the router for
// reports, which tags the job's requests. The connection stays open after
// the job until reports leaves it.
std::unique_ptr<PrintOutput> MakePortlinqOutput(
    const PrintSettingsBlock& settings, const PortlinqEntryPoints& portlinq, const PrinterReportSubscription& reports);

// The printer's self-test: sends only the self-test command, on the
// printer's connection when a window uses it, else on one it opens. False with the reason when the port did not open.
bool SendSelfTest(const PrintSettingsBlock& settings, const PortlinqEntryPoints& portlinq, QString& message);

// Writes the pages' raw pieces to a temporary file beside path, renamed over
// path at the end; no printer is touched. A file that cannot be written
// leaves the old one as it was.
std::unique_ptr<PrintOutput> MakeFileOutput(const QString& path);

} // namespace pellanor
