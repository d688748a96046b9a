#include "platform/rowvane/reader_process.h"

#include "platform/rowvane/reader_frames.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/vocabra/vocabra.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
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
    process.setChildProcessModifier([memory = static_cast<rlim_t>(bounds.memoryBytes), program = getpid()] {
        const rlimit data { memory, memory };
        setrlimit(RLIMIT_DATA, &data);
        const rlimit noCore { 0, 0 };
        setrlimit(RLIMIT_CORE, &noCore);
#ifdef Q_OS_LINUX
        prctl(PR_SET_PDEATHSIG, SIGKILL); // the program's end ends the reader
        // A program that ended before the signal was set would never send
        // it: the reader ends now instead of running on alone.
        if (getppid() != program)
            _exit(127);
#else
        Q_UNUSED(program);
#endif
    });
#else
    Q_UNUSED(process);
    Q_UNUSED(bounds);
#endif
}

std::mutex g_readerMutex;
Reader g_readerForTesting;

// The readers' memory budget. Readers take their room in the order they
// asked for it, so that a large one is not passed over for ever by small ones.
struct ReaderBudget {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t limit = kDefaultReaderMemoryBudget;
    std::size_t inUse = 0;
    std::uint64_t nextTicket = 0;
    std::deque<std::uint64_t> waiting;
};

ReaderBudget& Budget()
{
    static auto* budget = new ReaderBudget; // never destroyed: a reading may outlive main
    return *budget;
}

// A reader's room in the budget, held while it runs.
class BudgetRoom {
public:
    // Waits until wanted bytes, or the whole budget when it is smaller, fit
    // beside the readers running; holds nothing when the reading is
    // cancelled first.
    explicit BudgetRoom(std::size_t wanted)
    {
        ReaderBudget& budget = Budget();
        std::unique_lock lock(budget.mutex);
        const std::uint64_t ticket = budget.nextTicket++;
        budget.waiting.push_back(ticket);
        while (!ReadingCancelled()) {
            const std::size_t bytes = std::min(wanted, budget.limit);
            if (budget.waiting.front() == ticket && budget.inUse <= budget.limit
                && bytes <= budget.limit - budget.inUse) {
                budget.inUse += bytes;
                bytes_ = bytes;
                held_ = true;
                break;
            }
            budget.changed.wait_for(lock, std::chrono::milliseconds(kPollMilliseconds));
        }
        std::erase(budget.waiting, ticket);
        budget.changed.notify_all(); // the next in line may fit too
    }
    ~BudgetRoom()
    {
        if (!held_)
            return;
        ReaderBudget& budget = Budget();
        const std::lock_guard lock(budget.mutex);
        budget.inUse -= bytes_;
        budget.changed.notify_all();
    }
    BudgetRoom(const BudgetRoom&) = delete;
    BudgetRoom& operator=(const BudgetRoom&) = delete;

    bool Held() const { return held_; }
    std::size_t Bytes() const { return bytes_; }

private:
    std::size_t bytes_ = 0;
    bool held_ = false;
};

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
    const BudgetRoom room(bounds.memoryBytes);
    if (!room.Held())
        return ReaderEnd::Cancelled;
    ReaderBounds held = bounds;
    held.memoryBytes = room.Bytes();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    Bound(process, held);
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
            return End(process, ReaderEnd::TooManyWarnings);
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
        // Ended without its closing frame: by a signal, or cut short.
        if (process.state() == QProcess::NotRunning && process.bytesAvailable() == 0)
            return End(process, process.exitStatus() == QProcess::CrashExit ? ReaderEnd::Killed : ReaderEnd::Broken);
        if (quiet.hasExpired(bounds.quietMilliseconds))
            return End(process, ReaderEnd::TooQuiet);
    }
}

QString ReadingStoppedMessage(const QString& path, ReaderEnd end, const ReaderBounds& bounds)
{
    switch (end) {
    case ReaderEnd::TooQuiet:
        return Lang_Text(kTextReadingStoppedQuiet).arg(path, QString::number(bounds.quietMilliseconds / 1000.0));
    case ReaderEnd::TooManyWarnings:
        return Lang_Text(kTextReadingStoppedWarnings).arg(path, QString::number(bounds.errorBytes >> 10));
    default: return Lang_Text(kTextReadingStopped).arg(path);
    }
}

void SetReaderMemoryBudget(std::size_t bytes)
{
    ReaderBudget& budget = Budget();
    const std::lock_guard lock(budget.mutex);
    budget.limit = bytes;
    budget.changed.notify_all();
}

std::size_t ReaderMemoryInUse()
{
    ReaderBudget& budget = Budget();
    const std::lock_guard lock(budget.mutex);
    return budget.inUse;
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
