// USB printer reports as the main frame receives them: the work area is told
// after every one, and the first printer's model may turn the interface to
// Chinese.
#include "tests/app/app_tests.h"

#include "config/config_store.h"
#include "platform/vocabra/vocabra.h"
#include "printing/job/portlinq_binding.h"
#include "printing/job/usb_printers.h"
#include "app/app_texts.h"
#include "app/command_table.h"
#include "app/main_frame.h"
#include "app/skelvane_app.h"
#include "tests/app/app_test_support.h"

#include <QFile>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace pellanor;

namespace {

// Feeds lists of UsbPrinterInfo to the main frame's OnUsbPrintersChanged and checks what follows:
// g_UsbPrinters holds the new list, an open work area is told through the call log, and the
// interface language may change. Since g_UsbPrinters is global and outlives a test, the two tests
// that send reports empty it before they build a ShellFixture. The last test sends no report. It
// writes a settings file and replaces entries of g_PortlinqEntryPoints, so that starting the watch
// reaches counting lambdas and the faulty entries show up as a prompt.
UsbPrinterInfo Printer(const std::u16string& path, const std::u16string& model)
{
    // The braces zero the whole record, and that is what ends both strings: std::copy writes the
    // characters without a terminator, so a path or model must be shorter than its array.
    UsbPrinterInfo printer {};
    std::copy(path.begin(), path.end(), printer.devicePath);
    std::copy(model.begin(), model.end(), printer.model);
    printer.dpi = 203;
    return printer;
}

} // namespace

void UsbListTest::everyReportReachesTheWorkArea()
{
    g_UsbPrinters.RemoveAll();
    ShellFixture shell;
    // No document window: the list is kept, nobody else is told.
    shell.frame->OnUsbPrintersChanged({ Printer(u"p1", u"Model A") });
    QCOMPARE(g_UsbPrinters.GetSize(), 1);
    QVERIFY(CallLog().isEmpty());

    // The name given here comes back as the prefix of this work area's log entries.
    shell.AddWorkArea(QStringLiteral("L"));
    const std::vector<UsbPrinterInfo> two { Printer(u"p1", u"Model A"), Printer(u"p2", u"Model B") };
    shell.frame->OnUsbPrintersChanged(two);
    shell.frame->OnUsbPrintersChanged(two); // the same again: still told
    shell.frame->OnUsbPrintersChanged({ Printer(u"p2", u"Model B") });
    shell.frame->OnUsbPrintersChanged({});
    // An entry holds the number of printers and the first one's model. Once p1 has gone, p2 moves
    // up and the entry reads 1:Model B; an empty report still gives an entry, with 0 and no model.
    QCOMPARE(CallLog(),
        QStringList({ "L:Printers(2:Model A)", "L:Printers(2:Model A)", "L:Printers(1:Model B)", "L:Printers(0:)" }));
    QCOMPARE(g_UsbPrinters.GetSize(), 0);
}

// An empty secondModel leaves the second printer out of the report, and an empty language means
// none is set. Taken together, the rows expect a switch when a document window is open, the
// language is English and the first printer is an RV6318 or RV6319.
void UsbListTest::printerSwitchesTheLanguage_data()
{
    QTest::addColumn<bool>("documentOpen");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("firstModel");
    QTest::addColumn<QString>("secondModel");
    QTest::addColumn<QString>("after");
    QTest::newRow("RV6318 first, English") << true << "English"
                                           << "RV6318"
                                           << ""
                                           << "Chinese";
    QTest::newRow("RV6319 first, English") << true << "English"
                                           << "RV6319"
                                           << "X1"
                                           << "Chinese";
    QTest::newRow("RV6318 second") << true << "English"
                                   << "X1"
                                   << "RV6318"
                                   << "English";
    QTest::newRow("RV6319 second") << true << "English"
                                   << "X1"
                                   << "RV6319"
                                   << "English";
    // A neighbouring number must not match, so comparing a prefix such as RV63 would fail here.
    QTest::newRow("other model") << true << "English"
                                 << "RV6320"
                                 << ""
                                 << "English";
    QTest::newRow("model in lower case") << true << "English"
                                         << "rv6318"
                                         << ""
                                         << "English";
    QTest::newRow("already Chinese") << true << "Chinese"
                                     << "RV6318"
                                     << ""
                                     << "Chinese";
    // An empty language name is not treated as English, so it stays empty.
    QTest::newRow("no language chosen") << true << ""
                                        << "RV6318"
                                        << ""
                                        << "";
    QTest::newRow("no document window") << false << "English"
                                        << "RV6318"
                                        << ""
                                        << "English";
    QTest::newRow("no document, Chinese") << false << "Chinese"
                                          << "X1"
                                          << ""
                                          << "Chinese";
}

void UsbListTest::printerSwitchesTheLanguage()
{
    QFETCH(bool, documentOpen);
    QFETCH(QString, language);
    QFETCH(QString, firstModel);
    QFETCH(QString, secondModel);
    QFETCH(QString, after);
    g_UsbPrinters.RemoveAll();
    // The fixture gets a language name in each row, English where the row has none.
    // SetLanguageName then puts the row's own value on the frame, even an empty one, before the
    // report arrives.
    ShellFixture shell(language.isEmpty() ? QStringLiteral("English") : language);
    shell.frame->SetLanguageName(language);
    if (documentOpen)
        shell.AddWorkArea(QStringLiteral("L"));
    std::vector<UsbPrinterInfo> report { Printer(u"p1", firstModel.toStdU16String()) };
    if (!secondModel.isEmpty())
        report.push_back(Printer(u"p2", secondModel.toStdU16String()));
    shell.frame->OnUsbPrintersChanged(report);
    QCOMPARE(shell.frame->LanguageName(), after);
    // Checked just for rows that really switched; it shows that the menu bar was retranslated and
    // not merely the language name stored.
    if (after == QLatin1String("Chinese") && language == QLatin1String("English"))
        QCOMPARE(shell.frame->MenuBar()->actions().first()->text(), QStringLiteral("文件(&F)"));

    // One way: choosing English is undone by the next report while such a
    // printer stays first.
    if (after == QLatin1String("Chinese") && documentOpen) {
        shell.app->RunCommand(cmd::LanguageEnglish);
        QCOMPARE(shell.frame->LanguageName(), QStringLiteral("English"));
        shell.frame->OnUsbPrintersChanged(report);
        QCOMPARE(shell.frame->LanguageName(), QStringLiteral("Chinese"));
    }
}

// The USB printer entries of the settings file that cannot be used are named
// in one message when the watch starts; the good ones say nothing.
void UsbListTest::faultyModelEntriesAreNamedOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Pellanor.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Model1 is the good entry. Model2 has a vendorId of one digit, and the dpi of Model3 is spelt
    // with two capital letters O, so it is not a number.
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<Pellanor><User><Qvz><UsbModels>
  <Model1 vendorId="1A2B" productId="0C3D" name="LP-200"/>
  <Model2 vendorId="1" productId="0C3D" name="One digit"/>
  <Model3 vendorId="1A2B" productId="0C3E" dpi="3OO"/>
</UsbModels></Qvz></User></Pellanor>
)");
    // Closing flushes the text to disk, so that Cfg_Open reads the complete file.
    file.close();
    Cfg_Open(QStringLiteral("Qvz"), path);
    // Static because the lambda below becomes a plain function pointer and so cannot capture a
    // local. The separate assignment resets the count if the test runs again in the same process.
    static int watchesStarted = 0;
    watchesStarted = 0;
    const PortlinqEntryPoints kept = g_PortlinqEntryPoints;
    // A failing QVERIFY or QCOMPARE returns from the function, so the restoring is left to a
    // guard. Locals are destroyed in reverse order: the shell goes first, then the entry points
    // and settings path are put back, and the temporary folder is removed last.
    const auto restore = qScopeGuard([&] {
        g_PortlinqEntryPoints = kept;
        Cfg_Open(QStringLiteral("Qvz"), Cfg_DefaultFilePath());
    });
    // Counts the call and never uses the callback, so no printer report arrives from here. Its 0
    // has to pass as success, as StartUsbWatch is expected to return true.
    g_PortlinqEntryPoints.QVZ_FindActiveUsb = [](void*, UsbDiscoveryCallback) {
        ++watchesStarted;
        return 0;
    };
    g_PortlinqEntryPoints.QVZ_EndFindActiveUsb = [] { return 0; };

    ShellFixture shell;
    QVERIFY(shell.frame->StartUsbWatch());
    QVERIFY(!shell.frame->StartUsbWatch()); // one watch, one message
    QCOMPARE(watchesStarted, 1);
    // The message names the settings file, then gives one line per faulty entry with the attribute
    // and its text as written. Model1 must not appear.
    QCOMPARE(shell.prompts.shown,
        QStringList {
            Lang_Text(kTextFaultyUsbModels).arg(path, QStringLiteral("Model2: vendorId=\"1\"\nModel3: dpi=\"3OO\"")) });
    shell.frame->EndUsbWatch();
}
