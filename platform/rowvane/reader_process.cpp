#include "platform/rowvane/reader_process.h"

#include "platform/rowvane/reader_frames.h"
#include "platform/rowvane/reading_cancel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cstring>
#include <mutex>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#ifdef Q_OS_LINUX
#include <signal.h>
#include <sys/prctl.h>
#endif

namespace rowvane {

namespace {

// How long a look for output waits before Cancel and the bounds are looked at again.
constexpr int kPollMilliseconds = 50;
constexpr qsizetype kFrameHead = 5;

std::uint32_t Read32(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void Bound(QProcess& process, const ReaderBounds& bounds)
{
#ifdef Q_OS_UNIX
    process.setChildProcessModifier([memory = static_cast<rlim_t>(bounds.memoryBytes)] {
        const rlimit data { memory, memory };
        setrlimit(RLIMIT_DATA, &data);
        const rlimit noCore { 0, 0 };
        setrlimit(RLIMIT_CORE, &noCore);
#ifdef Q_OS_LINUX
        prctl(PR_SET_PDEATHSIG, SIGKILL); // the program's end ends the reader
#endif
    });
#else
    Q_UNUSED(process);
    Q_UNUSED(bounds);
#endif
}

std::mutex g_readerMutex;
Reader g_readerForTesting;

// What the reading came to once the process is gone.
ReaderEnd End(QProcess& process, ReaderEnd end)
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1); // killed: it ends at once
    }
    return end;
}

} // namespace

ReaderEnd RunReader(
    const QString& program, const QStringList& arguments, const ReaderBounds& bounds, const FrameHandler& onFrame)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    Bound(process, bounds);
    process.start();
    if (!process.waitForStarted(-1))
        return End(process, ReaderEnd::NotStarted);
    QByteArray pending;
    qsizetype used = 0; // bytes of pending already handed over
    qint64 errorBytes = 0;
    QElapsedTimer quiet;
    quiet.start();
    for (;;) {
        if (ReadingCancelled())
            return End(process, ReaderEnd::Cancelled);
        process.waitForReadyRead(kPollMilliseconds);
        errorBytes += process.readAllStandardError().size();
        if (errorBytes > bounds.errorBytes)
            return End(process, ReaderEnd::Broken);
        const QByteArray read = process.readAllStandardOutput();
        if (!read.isEmpty()) {
            quiet.restart();
            pending.remove(0, used);
            used = 0;
            pending += read;
        }
        while (pending.size() - used >= kFrameHead) {
            const char* head = pending.constData() + used;
            const std::uint32_t length = Read32(head + 1);
            if (length > frames::kMaxPayload)
                return End(process, ReaderEnd::Broken);
            if (pending.size() - used - kFrameHead < static_cast<qsizetype>(length))
                break;
            if (head[0] == frames::kDone)
                return End(process, ReaderEnd::Done);
            if (!onFrame(head[0], QByteArrayView(head + kFrameHead, length)))
                return End(process, ReaderEnd::Stopped);
            used += kFrameHead + length;
        }
        // Ended without its closing frame: crashed, killed at a bound, or cut short.
        if (process.state() == QProcess::NotRunning && process.bytesAvailable() == 0)
            return End(process, ReaderEnd::Broken);
        if (quiet.hasExpired(bounds.quietMilliseconds))
            return End(process, ReaderEnd::Broken);
    }
}

QString ReaderProgramPath(const QString& name)
{
    QString folder;
    if (QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    else // a program without a QCoreApplication, such as a test
        folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
#ifdef Q_OS_WIN
    return folder + u'/' + name + QStringLiteral(".exe");
#else
    return folder + u'/' + name;
#endif
}

Reader FileReader(const ReaderBounds& bounds)
{
    std::lock_guard lock(g_readerMutex);
    if (!g_readerForTesting.program.isEmpty())
        return g_readerForTesting;
    return { ReaderProgramPath(QStringLiteral("pellanor-file-reader")), bounds };
}

void SetFileReaderForTesting(const QString& program, const ReaderBounds& bounds)
{
    std::lock_guard lock(g_readerMutex);
    g_readerForTesting = { program, bounds };
}

QString ReaderNotStartedMessage(const QString& program)
{
    return QStringLiteral("The file reader %1 cannot be started.").arg(program);
}

std::uint32_t PayloadReader::Next32()
{
    const QByteArrayView bytes = Next(4);
    return ok_ ? Read32(bytes.data()) : 0;
}

QByteArrayView PayloadReader::Next(qsizetype size)
{
    if (!ok_ || size < 0 || size > payload_.size() - at_) {
        ok_ = false;
        return {};
    }
    at_ += size;
    return payload_.sliced(at_ - size, size);
}

QString Utf16LeText(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    QChar* units = text.data();
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        units[i / 2] = QChar(static_cast<char16_t>(
            static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

} // namespace rowvane
