// The built program started as a fresh process (a test build of it, on the
// offscreen platform, with HOME, PELLANOR_HOME and the XDG folders in a
// temporary folder), from the start until its main window is shown.
// Goal: start to main window shown. Measured with no last file (the welcome
// dialog follows) and with a last file of 20 and of 500 components (the file
// is reopened); the counter "ready_ms" is the time until the welcome dialog
// is shown or the reopened label's first frame is drawn. The first start in
// a folder, which registers the file types, is made before the timing.
//
// PeakMemoryWithLabelOpen: the program's peak resident size (VmHWM) once a
// label of 500 components given on the command line is open and its first
// frame drawn. Goal: 50 MiB.
#include "bench/bench_labels.h"
#include "model/label_model.h"
#include "model/xml/xml_label_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pellanor;

// The program's folders in a temporary folder.
class ProgramHome {
public:
    ProgramHome()
    {
        for (const char* folder : { "data", "config", "share", "cache", "run" })
            QDir().mkpath(m_dir.filePath(QLatin1String(folder)));
        QFile::setPermissions(
            m_dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("HOME"), m_dir.path());
        m_environment.insert(QStringLiteral("PELLANOR_HOME"), m_dir.filePath(QStringLiteral("data")));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("share")));
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        m_environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        m_environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        m_environment.insert(QStringLiteral("PELLANOR_DRIVE"), QStringLiteral("startup"));
    }

    QString FilePath(const QString& name) const { return m_dir.filePath(name); }
    const QProcessEnvironment& Environment() const { return m_environment; }

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
};

struct StartTimes {
    double shownMs = -1;
    double readyMs = -1;
    double peakBytes = -1; // when ready
};

// A line of /proc/<pid>/status in bytes ("VmHWM"), or -1.
double StatusBytes(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toDouble() * 1024;
    }
    return -1;
}

// Reads the program's lines until "ready", noting when each moment came and,
// when asked, the peak resident size then.
bool WaitForLines(QProcess& program, const QElapsedTimer& clock, StartTimes& times)
{
    while (times.readyMs < 0) {
        if (!program.canReadLine() && !program.waitForReadyRead(30000))
            return false;
        while (program.canReadLine()) {
            const QByteArray line = program.readLine().trimmed();
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            if (line == "main window shown")
                times.shownMs = ms;
            else if (line == "ready") {
                times.readyMs = ms;
                times.peakBytes = StatusBytes(program.processId(), "VmHWM");
            }
        }
    }
    return times.shownMs >= 0;
}

// One start and its end; false when the program did not come up or end well.
bool StartOnce(const ProgramHome& home, const QStringList& arguments, StartTimes& times)
{
    QProcess program;
    program.setProcessEnvironment(home.Environment());
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(PELLANOR_DRIVEN), arguments);
    const bool shown = program.waitForStarted() && WaitForLines(program, clock, times);
    // The next start must not find this one still running.
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return false;
    }
    return shown && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

QString WriteLabel(const ProgramHome& home, int components)
{
    CLabelModel label;
    pellanor_bench::FillLabel(label, components);
    const QString path = home.FilePath(QStringLiteral("last.PVX"));
    return SaveWorkAreaFile({ &label }, path) ? path : QString();
}

void BM_StartToMainWindowShown(benchmark::State& state)
{
    const int lastFileComponents = static_cast<int>(state.range(0));
    ProgramHome home;
    StartTimes first;
    QStringList firstArguments;
    if (lastFileComponents > 0) {
        const QString label = WriteLabel(home, lastFileComponents);
        if (label.isEmpty()) {
            state.SkipWithError("the label file was not written");
            return;
        }
        // Opened once by name, it is the last file from then on.
        firstArguments << label;
    }
    if (!StartOnce(home, firstArguments, first)) {
        state.SkipWithError("the first start did not come up");
        return;
    }
    double readyTotal = 0;
    for (auto _ : state) {
        StartTimes times;
        if (!StartOnce(home, {}, times)) {
            state.SkipWithError("the program did not come up and end");
            break;
        }
        state.SetIterationTime(times.shownMs / 1000.0);
        readyTotal += times.readyMs;
    }
    if (state.iterations() > 0)
        state.counters["ready_ms"] = readyTotal / double(state.iterations());
}
BENCHMARK(BM_StartToMainWindowShown)
    ->ArgName("last_file_components")
    ->Arg(0)
    ->Arg(20)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

void BM_PeakMemoryWithLabelOpen(benchmark::State& state)
{
    ProgramHome home;
    const QString label = WriteLabel(home, static_cast<int>(state.range(0)));
    if (label.isEmpty()) {
        state.SkipWithError("the label file was not written");
        return;
    }
    double peakTotal = 0;
    for (auto _ : state) {
        StartTimes times;
        if (!StartOnce(home, { label }, times) || times.peakBytes < 0) {
            state.SkipWithError("the program did not come up and end");
            break;
        }
        peakTotal += times.peakBytes;
        state.SetIterationTime(times.readyMs / 1000.0);
    }
    if (state.iterations() > 0)
        state.counters["peak_MiB"] = peakTotal / double(state.iterations()) / (1024.0 * 1024.0);
    state.SetLabel("goal: peak 50 MiB");
}
BENCHMARK(BM_PeakMemoryWithLabelOpen)
    ->ArgName("components")
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace
