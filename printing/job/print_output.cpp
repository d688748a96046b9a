#include "printing/job/print_output.h"

#include "platform/vocabra/vocabra.h"
#include "printing/job/report_router.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace pellanor {
namespace {

// What the print file's writer asks of the system beyond Qt: a hold on the
// file a job replaces, and a descriptor of its own to sync the new file
// through. Without them (-1) the old file is freed inside the commit's
// rename and the commit syncs everything; Windows would refuse to replace a
// file held open, so only Linux holds it.
#if defined(Q_OS_LINUX)
int HoldFile(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
}
int SyncHandleOf(const QFileDevice& file)
{
    return ::fcntl(static_cast<int>(file.handle()), F_DUPFD_CLOEXEC, 0);
}
void SyncData(int handle)
{
    ::fdatasync(handle);
}
void ReleaseHandle(int handle)
{
    ::close(handle);
}
#else
int HoldFile(const QString&)
{
    return -1;
}
int SyncHandleOf(const QFileDevice&)
{
    return -1;
}
void SyncData(int) { }
void ReleaseHandle(int) { }
#endif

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
// builds the next pages meanwhile; two megabytes of them wait at most. The
// writer is woken once a stretch of pages waits rather than for every page
// (each wake-up costs both threads more than a write). A third thread syncs
// what was written as it goes, so that the commit at the end has little
// left to flush, without holding up the writer. The writer also commits,
// and only then lets go of the file the job replaced: freeing a large old
// file takes a while that the job's end need not wait for. A failed write
// shows at a later page or at the end.
class FileOutput final : public PrintOutput {
public:
    explicit FileOutput(const QString& path) : m_path(path) { }
    // A job that failed leaves without Close: the old file stays, and the
    // pages still waiting are not written to the file it drops.
    ~FileOutput() override
    {
        StopThreads();
        LetGoOfReplaced();
        if (m_syncHandle >= 0)
            ReleaseHandle(m_syncHandle);
    }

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
        // Held, the old file outlives the commit's rename (-1: none there).
        m_replaced = HoldFile(m_path);
        // The syncer's own descriptor: the file may close while a sync runs.
        m_syncHandle = SyncHandleOf(*m_file);
        m_writer = std::thread(&FileOutput::WriterLoop, this);
        if (m_syncHandle >= 0)
            m_syncer = std::thread(&FileOutput::SyncerLoop, this);
        return true;
    }

    bool Write(const JobItems& items, QString& message) override
    {
        const qint64 size = RawSize(items);
        bool wake = false;
        {
            std::unique_lock lock(m_mutex);
            const auto fits = [&] { return m_failed || m_waitingBytes == 0 || m_waitingBytes + size <= kMaxWaiting; };
            if (!fits()) {
                m_roomWanted = true;
                m_pagesCame.notify_one();
                m_roomMade.wait(lock, fits);
                m_roomWanted = false;
            }
            if (m_failed) {
                message = m_failure;
                return false;
            }
            m_waiting.push_back(items); // the pieces' bytes are shared, not copied
            m_waitingBytes += size;
            wake = m_waitingBytes >= kWakeStretch;
        }
        if (wake)
            m_pagesCame.notify_one();
        return true;
    }

    bool Close(QString& message) override
    {
        std::unique_lock lock(m_mutex);
        m_ending = Ending::Commit;
        m_pagesCame.notify_one();
        m_roomMade.wait(lock, [&] { return m_committed || m_failed; });
        if (m_failed) {
            message = m_failure;
            return false;
        }
        return true;
    }

    bool ReportsLabels() const override { return false; }

private:
    // Pages that may wait for the writer, in bytes (one page waits, however
    // large).
    static constexpr qint64 kMaxWaiting = 2 << 20;
    // Waiting pages that wake the writer.
    static constexpr qint64 kWakeStretch = 512 << 10;
    // Bytes written that start a sync.
    static constexpr qint64 kSyncStretch = 1 << 20;

    static qint64 RawSize(const JobItems& items)
    {
        qint64 size = 0;
        for (const JobItem& item : items) {
            if (item.route == JobItem::Route::Piece)
                size += item.bytes.size();
        }
        return size;
    }

    QString Failure() const
    {
        return Lang_Text(kFileNotWrittenText).arg(QDir::toNativeSeparators(m_path)) + QLatin1Char('\n')
            + m_file->errorString();
    }

    // Writes all of bytes. A write the system cut short (the disk filled up
    // in it) gives no reason; the rest is tried, and that write fails with
    // the reason (no space left on the device) for the message.
    bool WriteWhole(const QByteArray& bytes)
    {
        qint64 written = 0;
        while (written < bytes.size()) {
            const qint64 step = m_file->write(bytes.constData() + written, bytes.size() - written);
            if (step <= 0)
                return false;
            written += step;
        }
        return true;
    }

    // The writer thread: the file is its own from Open until it ends.
    void WriterLoop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_pagesCame.wait(lock, [&] {
                return m_ending != Ending::No
                    || (!m_waiting.empty() && (m_roomWanted || m_waitingBytes >= kWakeStretch));
            });
            while (!m_waiting.empty() && m_ending != Ending::Drop) {
                const JobItems items = std::move(m_waiting.front());
                m_waiting.pop_front();
                const qint64 size = RawSize(items);
                m_waitingBytes -= size;
                m_roomMade.notify_one();
                lock.unlock();
                const bool written = WriteWhole(JobRawBytes(items, true));
                lock.lock();
                if (!written) {
                    Fail();
                    return;
                }
                m_written += size;
                if (m_written - m_synced >= kSyncStretch)
                    m_writtenMore.notify_one();
            }
            if (m_ending == Ending::Drop)
                return;
            if (m_ending == Ending::Commit)
                break; // everything written
        }
        lock.unlock();
        const bool committed = m_file->commit();
        lock.lock();
        if (!committed) {
            Fail();
            return;
        }
        m_committed = true;
        m_roomMade.notify_one();
        lock.unlock();
        LetGoOfReplaced(); // the job ends meanwhile
    }

    void LetGoOfReplaced()
    {
        if (m_replaced >= 0)
            ReleaseHandle(m_replaced);
        m_replaced = -1;
    }

    // The syncer thread; a sync that fails shows at the commit, which syncs
    // again.
    void SyncerLoop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_writtenMore.wait(lock, [&] { return m_ending == Ending::Drop || m_written - m_synced >= kSyncStretch; });
            if (m_ending == Ending::Drop)
                return;
            const qint64 written = m_written;
            lock.unlock();
            SyncData(m_syncHandle);
            lock.lock();
            m_synced = written;
        }
    }

    // With m_mutex held, on the writer thread.
    void Fail()
    {
        m_failed = true;
        m_failure = Failure();
        m_file->cancelWriting();
        m_waiting.clear();
        m_roomMade.notify_one();
    }

    enum class Ending { No, Commit, Drop };
    // Drops the pages still waiting (after Close there are none).
    void StopThreads()
    {
        {
            std::lock_guard lock(m_mutex);
            m_waiting.clear();
            m_ending = Ending::Drop;
            m_pagesCame.notify_one();
            m_writtenMore.notify_one();
        }
        if (m_writer.joinable())
            m_writer.join();
        if (m_syncer.joinable())
            m_syncer.join();
    }

    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    int m_replaced = -1; // the file the job replaces, held until committed
    std::thread m_writer;
    std::thread m_syncer;
    int m_syncHandle = -1; // the syncer's descriptor of the file
    std::mutex m_mutex;
    std::condition_variable m_pagesCame; // for the writer
    std::condition_variable m_roomMade; // for the print thread
    std::condition_variable m_writtenMore; // for the syncer
    qint64 m_written = 0; // bytes written
    qint64 m_synced = 0; // bytes written before the last sync began
    std::deque<JobItems> m_waiting; // pages not yet written
    qint64 m_waitingBytes = 0;
    bool m_roomWanted = false; // the print thread waits for the writer
    Ending m_ending = Ending::No;
    bool m_committed = false;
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
