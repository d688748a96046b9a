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
// progress dialog opened and the job's first page).
#include "common/text/wide_field.h"
#include "model/label_model.h"
#include "model/managers.h"
#include "printing/job/portlinq_binding.h"
#include "print_dialogs/port_pages.h"
#include "print_dialogs/print_command.h"
#include "print_dialogs/print_dialog.h"
#include "print_dialogs/print_progress_dialog.h"
#include "widgets/controls/spin_edit_ex.h"
#include "tests/support/peer_transports.h"
#include "tests/support/printer_peer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <zint.h>

#include <chrono>
#include <memory>

using namespace pellanor;
using namespace pellanor::testing;

namespace {

constexpr int kLabels = 1000;
using Clock = std::chrono::steady_clock;

void Count(CLabelModel& label, CComponentManager* component, const QString& first)
{
    DataSource source(DSKIND_SERIAL);
    SerialStruct* serial = source.Get<SerialStruct>();
    WriteWideField(serial->CurValue, first);
    serial->IncreaseDir = 1;
    serial->IncreaseStep = 1;
    serial->ChangeFreq = 1;
    component->GetDataSourceList() = { source };
    component->PushDataSourceList();
    label.UpdateContent(component);
}

std::unique_ptr<CLabelModel> SerialLabel()
{
    auto label = std::make_unique<CLabelModel>();
    label->AddBox(1, 1);
    Count(*label, label->AddText(4, 4), QStringLiteral("1000001"));
    auto* barcode = static_cast<CCodebarManager*>(label->AddBarcode(4, 14));
    barcode->Attrib()->Zint.symbology = BARCODE_CODE128;
    barcode->Attrib()->Common.Height = 12;
    Count(*label, barcode, QStringLiteral("PLN-500001"));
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

// Fills the dialog once it is up and presses OK; the time of the press.
void PressOkWhenUp(quint16 port, Clock::time_point& pressed)
{
    QTimer::singleShot(5, [port, &pressed] {
        CDlgPrint* dialog = OpenPrintDialog();
        if (!dialog) {
            PressOkWhenUp(port, pressed);
            return;
        }
        CDlgChildPrint* page = dialog->PrintPage();
        page->LabelCount()->SetText(QString::number(kLabels));
        page->Copies()->SetText(QStringLiteral("1"));
        page->PortTabs()->setCurrentIndex(1);
        page->NetPage()->AddressField()->setText(QStringLiteral("127.0.0.1"));
        page->NetPage()->PortField()->setText(QString::number(port));
        pressed = Clock::now();
        dialog->OkButton()->click();
    });
}

void CloseProgressDialogs()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* progress = qobject_cast<CDlgPringProgress*>(widget); progress && progress->isVisible())
            progress->reject(); // closes once the job has ended
    }
}

void BM_PrintDialogOkToLastByte(benchmark::State& state)
{
    static const bool loaded = LoadPortlinq(QCoreApplication::applicationDirPath(), nullptr);
    if (!loaded) {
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
        PressOkWhenUp(listener.Port(), pressed);
        std::unique_ptr<PrintSession> job = RunPrintCommand(&workArea, { label.get() });
        if (!job) {
            state.SkipWithError("the print command started no job");
            return;
        }
        PrinterPeer peer(listener.Accept(std::chrono::seconds(30)), PrinterPeer::Jobs::Report);
        Clock::time_point firstPage;
        while (peer.PrintedJobs() < kLabels && job->IsRunning()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (firstPage == Clock::time_point() && peer.PrintedJobs() > 0)
                firstPage = Clock::now();
        }
        const Clock::time_point lastByte = Clock::now();
        if (peer.PrintedJobs() < kLabels) {
            state.SkipWithError("the printer did not get every label");
            return;
        }
        const std::chrono::duration<double> seconds = lastByte - pressed;
        state.SetIterationTime(seconds.count());
        state.counters["labels_per_s"] = kLabels / seconds.count();
        state.counters["start_ms"] = std::chrono::duration<double, std::milli>(firstPage - pressed).count();
        job->WaitFinished();
        CloseProgressDialogs();
    }
    state.SetLabel("goal: 1000 serial labels, print dialog OK to the last byte at the printer");
}
BENCHMARK(BM_PrintDialogOkToLastByte)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

} // namespace
