#include "printing/job/print_output.h"

#include "platform/vocabra/vocabra.h"
#include "printing/job/report_router.h"

#include <QDir>
#include <QFileInfo>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace pellanor {
namespace {

constexpr int kPortNotOpenedText = 91102;
constexpr int kNoPortlinqText = 91103;
constexpr int kFileNotWrittenText = 91105;

class PortlinqOutput final : public PrintOutput {
public:
    // Through the router for a job (reports); a self-test has no subscriber.
    PortlinqOutput(const PrintSettingsBlock& settings, const PortlinqEntryPoints& portlinq,
        const PrinterReportSubscription* reports, bool announceInterface = true)
        : m_settings(settings), m_portlinq(portlinq), m_reports(reports), m_announceInterface(announceInterface)
    {
    }

    bool Open(QString& message) override
    {
        if (!m_portlinq.QVZ_SendBuffer || !m_portlinq.QVZ_SendCmd) {
            message = Lang_Text(kNoPortlinqText);
            return false;
        }
        m_handle = m_reports ? m_reports->Open(PrinterPortOf(m_settings), m_portlinq) : OpenUnsubscribed();
        if (m_handle < 0) {
            message = m_handle == -2 ? Lang_Text(kNoPortlinqText) : Lang_Text(kPortNotOpenedText);
            return false;
        }
        if (!m_announceInterface)
            return true;
        if (m_settings.portKind == PORT_USB)
            m_portlinq.QVZ_SendCmd(m_handle, Tag(), CMD_INTERFACE_USB, "", 0);
        else if (m_settings.portKind == PORT_NET)
            m_portlinq.QVZ_SendCmd(m_handle, Tag(), CMD_INTERFACE_NET, "", 0);
        return true;
    }

    bool Write(const JobItems& items, QString& message) override
    {
        for (const JobItem& item : items) {
            int result = 0;
            if (item.route == JobItem::Route::BarcodeContent)
                result = m_portlinq.QVZ_SendCmd(m_handle, Tag(), CMD_SET_CODECONTENT, item.bytes.constData(), 0);
            else
                result = m_portlinq.QVZ_SendBuffer(
                    m_handle, Tag(), item.bytes.constData(), static_cast<int>(item.bytes.size()));
            if (result < 0) {
                // The connection opened for the job is gone: the printer went
                // away (its lost link is reported separately).
                message.clear();
                return false;
            }
        }
        return true;
    }

    void SendSensorMode(int sensorMode) override
    {
        m_portlinq.QVZ_SendCmd(m_handle, Tag(), CMD_SET_OUTPAPER, QByteArray::number(sensorMode).constData(), 0);
    }

    void SendSelfTest() { m_portlinq.QVZ_SendCmd(m_handle, Tag(), CMD_SET_PRTSELF, "", 0); }

    bool ReportsLabels() const override { return true; }

private:
    // The job's requests carry its router id, so their answers reach it
    // alone; the tag stays with Portlinq, the printer never sees it.
    intptr_t Tag() const { return m_reports ? m_reports->Tag() : 0; }

    // A self-test uses the printer's connection when a window has one open;
    // else it opens one that Portlinq keeps. The handle, -1 when the port
    // did not open, -2 when the library lacks the open call.
    ConnectionHandle OpenUnsubscribed()
    {
        return PrinterReportRouter::Instance().OpenUnsubscribed(PrinterPortOf(m_settings), m_portlinq);
    }

    PrintSettingsBlock m_settings;
    const PortlinqEntryPoints& m_portlinq;
    const PrinterReportSubscription* m_reports;
    bool m_announceInterface;
    ConnectionHandle m_handle = -1;
};

// The pages are written on a thread of their own, so that the print thread
// builds the next pages meanwhile; a few pages wait at most. A failed write
// shows at the next page or at the end.
class FileOutput final : public PrintOutput {
public:
    explicit FileOutput(const QString& path) : m_path(path) { }
    // A job that failed leaves without Close: the old file stays, and the
    // pages still waiting are not written to the file it drops.
    ~FileOutput() override { StopWriter(WaitingPages::Drop); }

    bool Open(QString& message) override
    {
        m_file = std::make_unique<QSaveFile>(m_path);
        // Unbuffered: a short or failed write shows in write()'s result; a
        // buffered one failing at commit would go unseen, and a cut file
        // would replace the old one.
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            message = Failure();
            return false;
        }
        m_writer = std::thread(&FileOutput::WriterLoop, this);
        return true;
    }

    bool Write(const JobItems& items, QString& message) override
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_failed || m_waiting.size() < kPagesWaiting; });
        if (m_failed) {
            message = m_failure;
            return false;
        }
        m_waiting.push_back(items); // the pieces' bytes are shared, not copied
        m_changed.notify_all();
        return true;
    }

    bool Close(QString& message) override
    {
        StopWriter(WaitingPages::Write);
        if (m_failed) {
            message = m_failure;
            return false;
        }
        if (!m_file->commit()) {
            message = Failure();
            return false;
        }
        return true;
    }

    bool ReportsLabels() const override { return false; }

private:
    static constexpr size_t kPagesWaiting = 8;

    QString Failure() const
    {
        return Lang_Text(kFileNotWrittenText).arg(QDir::toNativeSeparators(m_path)) + QLatin1Char('\n')
            + m_file->errorString();
    }

    // The writer thread: the file is its own from Open until it ends.
    void WriterLoop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_ending || !m_waiting.empty(); });
            if (m_waiting.empty())
                return; // ending, everything written
            const JobItems items = std::move(m_waiting.front());
            m_waiting.pop_front();
            lock.unlock();
            const QByteArray bytes = JobRawBytes(items, true);
            const bool written = m_file->write(bytes) == bytes.size();
            QString failure;
            if (!written) {
                failure = Failure();
                m_file->cancelWriting();
            }
            lock.lock();
            if (!written) {
                m_failed = true;
                m_failure = failure;
                m_waiting.clear();
                m_changed.notify_all();
                return;
            }
            m_changed.notify_all();
        }
    }

    enum class WaitingPages { Write, Drop };
    void StopWriter(WaitingPages waiting)
    {
        {
            std::lock_guard lock(m_mutex);
            if (waiting == WaitingPages::Drop)
                m_waiting.clear();
            m_ending = true;
            m_changed.notify_all();
        }
        if (m_writer.joinable())
            m_writer.join();
    }

    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<JobItems> m_waiting; // pages not yet written
    bool m_ending = false;
    bool m_failed = false;
    QString m_failure;
};

} // namespace

QString PrintFilePath()
{
    return QDir::home().filePath(QStringLiteral("print.prn"));
}

std::unique_ptr<PrintOutput> MakePortlinqOutput(
    const PrintSettingsBlock& settings, const PortlinqEntryPoints& portlinq, const PrinterReportSubscription& reports)
{
    return std::make_unique<PortlinqOutput>(settings, portlinq, &reports);
}

bool SendSelfTest(const PrintSettingsBlock& settings, const PortlinqEntryPoints& portlinq, QString& message)
{
    PortlinqOutput output(settings, portlinq, nullptr, false);
    if (!output.Open(message))
        return false;
    output.SendSelfTest();
    return true;
}

std::unique_ptr<PrintOutput> MakeFileOutput(const QString& path)
{
    return std::make_unique<FileOutput>(path);
}

} // namespace pellanor
