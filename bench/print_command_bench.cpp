// Goal: 1000 serial labels from the print dialog's OK to the last byte at the
// printer, in labels per second. The print command runs the real print
// dialog over a label with a counting text and a counting Code 128 (72 x 76
// mm, 8 dots per mm); the dialog is filled as a user fills it (1000 labels,
// the network tab at the printer peer's loopback port) and OK pressed. The
// time runs from the press to the moment the peer has read the 1000th PRINT
// line, through the loaded libportlinq.so; the peer reports every label
// printed, as a printer does.
//
// Counters: labels_per_s (the goal's figure) and start_ms, from OK to the
// first PRINT line at the peer (the dialog closing, the label taken over, the
// progress dialog opened and the job's first page). The user-interface
// thread waits for the job's events, never spinning: the process's CPU time
// shows it (cpu_s against the run's seconds).
//
// Goal: printing to a file keeps pace with drawing. BM_PrintDialogToFile
// presses the dialog's print-to-file button instead, with the keyboard
// question installed as the program installs it and the progress dialog up.
// drawing_per_s: the same 1000 labels built alone on a thread, written
// nowhere, once the job and its threads are gone (what drawing allows);
// file_per_s: the job from its first page to its end, the print file
// committed; file_vs_drawing their ratio (the goal is 0.8 or more);
// start_ms: from the press to the first page. writing_per_s: the print
// file's bytes written alone, page by page (uncompressed pages are 44 KB);
// file_vs_stages: the job against drawing and writing alone one after the
// other (near 1 when the hand-over between the threads costs nothing; above
// 1 where the machine lets the writer thread overlap).
//
// Goal: a long run keeps its memory. BM_LongRunMemory prints 9000 labels to
// the peer, which keeps nothing of them but their count, and reports the
// process's resident size after 3000 labels and after 9000, and growth_kib,
// the growth between them (the goal is no growth per label after the first
// thousands: a few hundred KiB of allocator noise at most).
#include "bench/bench_labels.h"
#include "model/label_model.h"
#include "model/managers.h"
#include "printing/job/label_model_print.h"
#include "printing/job/print_base_image.h"
#include "printing/job/print_job.h"
#include "printing/job/print_thread.h"
#include "printing/job/portlinq_binding.h"
#include "print_dialogs/port_pages.h"
#include "print_dialogs/print_command.h"
#include "print_dialogs/print_dialog.h"
#include "print_dialogs/print_progress_dialog.h"
#include "properties/keyboard_input_dialog.h"
#include "widgets/controls/spin_edit_ex.h"
#include "tests/support/peer_transports.h"
#include "tests/support/printer_peer.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <zint.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using namespace pellanor;
using namespace pellanor::testing;

namespace {

constexpr int kLabels = 1000;
using Clock = std::chrono::steady_clock;

std::unique_ptr<CLabelModel> SerialLabel()
{
    auto label = std::make_unique<CLabelModel>();
    label->AddBox(1, 1);
    pellanor_bench::SetOnlySource(
        *label, label->AddText(4, 4), pellanor_bench::CountingSerial(QStringLiteral("1000001")));
    auto* barcode = static_cast<CCodebarManager*>(label->AddBarcode(4, 14));
    barcode->Attrib()->Zint.symbology = BARCODE_CODE128;
    barcode->Attrib()->Common.Height = 12;
    pellanor_bench::SetOnlySource(*label, barcode, pellanor_bench::CountingSerial(QStringLiteral("PLN-500001")));
    label->ClearSelection();
    return label;
}

CDlgPrint* OpenPrintDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<CDlgPrint*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Fills the dialog once it is up and presses OK (or print to file); the time
// of the press.
void PressWhenUp(quint16 port, int labels, bool toFile, Clock::time_point& pressed)
{
    QTimer::singleShot(5, [port, labels, toFile, &pressed] {
        CDlgPrint* dialog = OpenPrintDialog();
        if (!dialog) {
            PressWhenUp(port, labels, toFile, pressed);
            return;
        }
        CDlgChildPrint* page = dialog->PrintPage();
        page->LabelCount()->SetText(QString::number(labels));
        page->Copies()->SetText(QStringLiteral("1"));
        page->PortTabs()->setCurrentIndex(1);
        page->NetPage()->AddressField()->setText(QStringLiteral("127.0.0.1"));
        page->NetPage()->PortField()->setText(QString::number(port));
        pressed = Clock::now();
        (toFile ? dialog->PrintToFileButton() : dialog->OkButton())->click();
    });
}

void CloseProgressDialogs()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* progress = qobject_cast<CDlgPringProgress*>(widget); progress && progress->isVisible())
            progress->reject(); // closes once the job has ended
    }
}

// Runs the event loop until the job has ended or done() holds, looked at
// whenever the job tells of a label printed or a page done: no spinning.
template <typename Done>
void WaitForJob(PrintJob& job, Done done)
{
    QEventLoop loop;
    const auto check = [&] {
        if (!job.IsRunning() || done())
            loop.quit();
    };
    QObject::connect(&job, &PrintJob::LabelPrinted, &loop, check);
    QObject::connect(&job, &PrintJob::Progress, &loop, check);
    QObject::connect(&job, &PrintJob::Finished, &loop, [&] { loop.quit(); });
    if (job.IsRunning() && !done())
        loop.exec();
}

// The CPU time of the whole process so far, in seconds.
double ProcessCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The process's resident size, in KiB.
double ResidentKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6));
    }
    return 0;
}

bool LoadLibrary()
{
    static const bool loaded = LoadPortlinq(QCoreApplication::applicationDirPath(), nullptr);
    return loaded;
}

void BM_PrintDialogOkToLastByte(benchmark::State& state)
{
    if (!LoadLibrary()) {
        state.SkipWithError("libportlinq.so not loaded");
        return;
    }
    QTemporaryDir home; // the settings the command stores stay here
    qputenv("HOME", home.path().toLocal8Bit());
    TcpListener listener;
    QWidget workArea;
    for (auto _ : state) {
        std::unique_ptr<CLabelModel> label = SerialLabel();
        Clock::time_point pressed;
        PressWhenUp(listener.Port(), kLabels, false, pressed);
        const double cpuBefore = ProcessCpuSeconds();
        std::unique_ptr<PrintSession> session = RunPrintCommand(&workArea, { label.get() });
        PrintJob* job = RunningPrintJob(&workArea);
        if (!session || !job) {
            state.SkipWithError("the print command started no job");
            return;
        }
        PrinterPeer peer(listener.Accept(std::chrono::seconds(30)), PrinterPeer::Jobs::Report);
        peer.KeepOnlyCounts(); // as a printer, which keeps no label it printed
        Clock::time_point firstPage;
        WaitForJob(*job, [&] {
            if (firstPage == Clock::time_point() && peer.PrintedJobs() > 0)
                firstPage = Clock::now();
            return peer.PrintedJobs() >= kLabels;
        });
        const Clock::time_point lastByte = Clock::now();
        if (peer.PrintedJobs() < kLabels) {
            state.SkipWithError("the printer did not get every label");
            return;
        }
        const std::chrono::duration<double> seconds = lastByte - pressed;
        state.SetIterationTime(seconds.count());
        state.counters["labels_per_s"] = kLabels / seconds.count();
        state.counters["start_ms"] = std::chrono::duration<double, std::milli>(firstPage - pressed).count();
        state.counters["cpu_s"] = ProcessCpuSeconds() - cpuBefore;
        session->WaitFinished();
        CloseProgressDialogs();
    }
    state.SetLabel("goal: 1000 serial labels, print dialog OK to the last byte at the printer");
}
BENCHMARK(BM_PrintDialogOkToLastByte)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

// Building the labels of a job alone (drawing, image, job pieces) on a
// thread of their own, as the print thread builds them (with the page and
// settings the print dialog gave `printed`, keeping the fixed part's drawing
// from one label to the next), without writing them anywhere: the seconds it
// takes.
double DrawingAloneSeconds(int labels, const CLabelModel& printed)
{
    std::unique_ptr<CLabelModel> label = SerialLabel();
    label->SetPageAttrib(printed.PageAttrib());
    label->SetPrintSettings(printed.PrintSettings());
    double seconds = 0;
    std::thread drawing([&] {
        PrintBaseImage base;
        LabelModelPrintLabel printLabel(*label, &base);
        const auto start = Clock::now();
        for (int built = 0; built < labels; ++built) {
            PageAttribBlock page = label->PageAttrib();
            int cursor = 0;
            benchmark::DoNotOptimize(BuildLabelJob(printLabel, label->PrintSettings(), page,
                { .dotsPerMm = label->DotsPerMm(), .toFile = true }, cursor, -1));
            printLabel.AdvanceRecords();
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    });
    drawing.join();
    return seconds;
}

// Writing the bytes of a print file alone, page by page as the job writes
// them, into a file beside it (unbuffered, committed at the end as the job
// commits): the seconds it takes.
double WritingAloneSeconds(const QString& printFile, int pages)
{
    QFile file(printFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    const qsizetype page = bytes.size() / pages + 1;
    const auto start = Clock::now();
    QSaveFile copy(printFile + QStringLiteral(".copy"));
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 0;
    for (qsizetype at = 0; at < bytes.size(); at += page)
        copy.write(bytes.constData() + at, std::min(page, bytes.size() - at));
    copy.commit();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    QFile::remove(printFile + QStringLiteral(".copy"));
    return seconds;
}

void BM_PrintDialogToFile(benchmark::State& state)
{
    QTemporaryDir home; // the settings and the print file stay here
    qputenv("HOME", home.path().toLocal8Bit());
    InstallKeyboardInputDialog(true); // as the program does at start-up
    QWidget workArea;
    double drawingSeconds = 0;
    double writingSeconds = 0;
    double printingSeconds = 0;
    double startMs = 0;
    for (auto _ : state) {
        std::unique_ptr<CLabelModel> label = SerialLabel();
        Clock::time_point pressed;
        PressWhenUp(9100, kLabels, true, pressed);
        std::unique_ptr<PrintSession> session = RunPrintCommand(&workArea, { label.get() });
        PrintJob* job = RunningPrintJob(&workArea);
        if (!session || !job) {
            state.SkipWithError("the print command started no job");
            return;
        }
        Clock::time_point firstPage;
        QObject::connect(job, &PrintJob::Progress, [&firstPage] {
            if (firstPage == Clock::time_point())
                firstPage = Clock::now();
        });
        WaitForJob(*job, [] { return false; });
        const Clock::time_point end = Clock::now();
        if (job->End() != PrintJobEnd::Done || !QFile::exists(job->PrintFile())) {
            state.SkipWithError("the print file was not written");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - pressed).count());
        printingSeconds += std::chrono::duration<double>(end - firstPage).count();
        const QString printFile = job->PrintFile();
        session.reset(); // the job's threads have all ended: the stages run alone
        drawingSeconds += DrawingAloneSeconds(kLabels, *label);
        writingSeconds += WritingAloneSeconds(printFile, kLabels);
        startMs += std::chrono::duration<double, std::milli>(firstPage - pressed).count();
        CloseProgressDialogs();
    }
    InstallKeyboardInputDialog(false);
    const auto labels = kLabels * static_cast<double>(state.iterations());
    state.counters["drawing_per_s"] = labels / drawingSeconds;
    state.counters["file_per_s"] = labels / printingSeconds;
    state.counters["file_vs_drawing"] = drawingSeconds / printingSeconds;
    state.counters["writing_per_s"] = labels / writingSeconds;
    state.counters["file_vs_stages"] = (drawingSeconds + writingSeconds) / printingSeconds;
    state.counters["start_ms"] = startMs / static_cast<double>(state.iterations());
    state.SetLabel("goal: printing 1000 labels to a file at 0.8 or more of what drawing alone allows");
}
BENCHMARK(BM_PrintDialogToFile)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

void BM_LongRunMemory(benchmark::State& state)
{
    if (!LoadLibrary()) {
        state.SkipWithError("libportlinq.so not loaded");
        return;
    }
    constexpr int kLongRun = 9000;
    constexpr int kSettled = 3000;
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    TcpListener listener;
    QWidget workArea;
    for (auto _ : state) {
        std::unique_ptr<CLabelModel> label = SerialLabel();
        Clock::time_point pressed;
        PressWhenUp(listener.Port(), kLongRun, false, pressed);
        std::unique_ptr<PrintSession> session = RunPrintCommand(&workArea, { label.get() });
        PrintJob* job = RunningPrintJob(&workArea);
        if (!session || !job) {
            state.SkipWithError("the print command started no job");
            return;
        }
        PrinterPeer peer(listener.Accept(std::chrono::seconds(30)), PrinterPeer::Jobs::Report);
        peer.KeepOnlyCounts();
        double settledKib = 0;
        WaitForJob(*job, [&] {
            const int printed = peer.PrintedJobs();
            if (settledKib == 0 && printed >= kSettled)
                settledKib = ResidentKib();
            return printed >= kLongRun;
        });
        const double endKib = ResidentKib();
        const std::chrono::duration<double> seconds = Clock::now() - pressed;
        if (peer.PrintedJobs() < kLongRun) {
            state.SkipWithError("the printer did not get every label");
            return;
        }
        state.SetIterationTime(seconds.count());
        state.counters["rss_mib_3000"] = settledKib / 1024;
        state.counters["rss_mib_9000"] = endKib / 1024;
        state.counters["growth_kib"] = endKib - settledKib;
        session->WaitFinished();
        CloseProgressDialogs();
    }
    state.SetLabel("goal: 9000 labels, no growth per label after the first thousands");
}
BENCHMARK(BM_LongRunMemory)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

} // namespace
