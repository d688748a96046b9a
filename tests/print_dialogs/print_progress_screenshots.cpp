// Renders the two progress dialogs, in Chinese and in English, to
// <build>/screenshots/<window>-<zh|en>.png: printing, the scan check with six
// pairs, the end of a job, and a printer in trouble (red).
#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "printing/job/printer_state.h"
#include "print_dialogs/print_progress_dialog.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QFont>
#include <QLineEdit>

using namespace pellanor;

namespace {

// Puts the progress dialogs into chosen states without a running job and saves a picture of each.
// main installs prompts that swallow messages, so that none of them waits for a click, then loads
// each language and calls Shoot. Shoot passes a null job to each dialog and calls by hand the
// handlers that a job would otherwise drive. One flag gathers the results and becomes the exit
// code.
class SilentPrompts final : public UiPrompts {
public:
    void ShowMessage(const QString&) override { }
};

bool Shoot(const QString& language)
{
    bool ok = true;
    const auto save = [&](QWidget& window, const char* name) {
        window.adjustSize();
        // &= does not short-circuit: after a failed save the remaining pictures are still taken,
        // and the failure stays in ok.
        ok &= SaveScreenshot(window, QString::fromLatin1(name) + QLatin1Char('-') + language);
    };
    {
        CDlgPringProgress printing(nullptr, nullptr);
        printing.show();
        printing.OnProgress(4, 10);
        printing.OnLabelPrinted(3);
        save(printing, "printprogress-printing");
        printing.OnProgress(10, 10);
        printing.OnLabelPrinted(10);
        printing.ShowJobEnd(PrintJobEnd::Done, {});
        save(printing, "printprogress-done");
    }
    {
        CDlgPringProgress red(nullptr, nullptr);
        red.show();
        red.OnProgress(2, 10);
        red.OnLabelPrinted(2);
        red.OnPrinterState(40064); // out of paper
        save(red, "printprogress-state-red");
        red.OnPrinterState(kPrinterLinkLostText);
        red.ShowJobEnd(PrintJobEnd::LinkLost, Lang_Text(91101).arg(2));
        save(red, "printprogress-link-lost");
    }
    {
        CDlgPringProgress2 scan(nullptr, PRINT_SCAN_CHECK, nullptr);
        scan.show();
        scan.OnProgress(1, 5);
        scan.OnLabelPrinted(1);
        scan.SetExpectedContents(
            { "6901234567892", "LOT-20261217-0042", "6901234567892", "SN 000042", "https://example.com/p/42", "Q-42" });
        // Two of the six scans are filled, and the second holds the fourth expected text, so the
        // picture shows scans made out of order.
        scan.ScanEdit(0)->setText(QStringLiteral("6901234567892"));
        scan.ScanEdit(1)->setText(QStringLiteral("SN 000042"));
        save(scan, "printprogress2-scan");
    }
    {
        CDlgPringProgress2 confirm(nullptr, PRINT_WITH_FEEDBACK, nullptr);
        confirm.show();
        confirm.OnProgress(3, 3);
        confirm.OnLabelPrinted(3);
        confirm.ShowJobEnd(PrintJobEnd::Done, {});
        save(confirm, "printprogress2-done");
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    SilentPrompts prompts;
    SetUiPrompts(&prompts);
    bool ok = true;
    for (const auto& [language, suffix] : { std::pair { "Chinese", "zh" }, std::pair { "English", "en" } }) {
        // Must come before Shoot, which looks up text 91101 itself and names the files with the
        // matching suffix.
        Lang_LoadLanguage(QString::fromLatin1(language));
        ok &= Shoot(QString::fromLatin1(suffix));
    }
    // prompts lives on this stack frame, so the global pointer is cleared before it goes.
    SetUiPrompts(nullptr);
    return ok ? 0 : 1;
}
