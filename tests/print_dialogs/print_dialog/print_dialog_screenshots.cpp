// Renders the print dialog on each tab and connection page, the lock and
// the advanced settings, once in Chinese and once in English, to
// <build>/screenshots/<window>-<zh|en>.png.
#include "tests/print_dialogs/print_dialog/print_dialog_support.h"
#include "tests/support/screenshot.h"

#include "config/config_store.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/advanced_settings.h"
#include "printing/job/portlinq_binding.h"
#include "print_dialogs/print_dialog.h"
#include "print_dialogs/send_file_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace pellanor;

namespace {

bool Save(QWidget& window, const QString& name, const QString& language)
{
    return SaveScreenshot(window, name + QLatin1Char('-') + language);
}

// Takes every picture for one language, which must be loaded before the call; the argument is only
// the file name suffix. A failed picture clears ok but does not stop the rest.
bool Shoot(const QString& language)
{
    bool ok = true;
    SetUsbPrinters({ UsbPrinter(u"QL-200", u"USB(1)", 120, u"USB#VID_1A2B&PID_0001#1-1"),
        UsbPrinter(u"QL-300", u"USB(3)", 300, u"USB#VID_1A2B&PID_0002#1-3") });
    PrintDialogRequest request = MakeRequest();
    request.settings.labelCount = 12;
    request.settings.copies = 2;
    request.page.NetPrintIp1 = 192;
    request.page.NetPrintIp2 = 168;
    request.page.NetPrintIp3 = 1;
    request.page.NetPrintIp4 = 100;
    request.page.NetPrintPort = 9100;
    // Port 2 is ttyS1, one of the two lines main() sets up, so the serial page has a matching
    // entry to show.
    request.settings.comPort = 2;
    request.settings.baudRate = 115200;
    CDlgPrint dialog(request);
    dialog.show();
    QTabWidget* ports = dialog.PrintPage()->PortTabs();
    const char* pages[] = { "printdialog-usb", "printdialog-network", "printdialog-serial" };
    // The names in pages must stay in the order of the connection tabs, since the index picks
    // both.
    for (int tab = 0; tab < 3; ++tab) {
        ports->setCurrentIndex(tab);
        ok &= Save(dialog, QString::fromLatin1(pages[tab]), language);
    }
    ports->setCurrentIndex(0);
    dialog.SelectTab(1);
    ok &= Save(dialog, QStringLiteral("printdialog-printer"), language);
    dialog.SelectTab(2);
    CDlgChildPrintSendfile* sendFile = dialog.SendFilePage();
    sendFile->NetChoice()->setChecked(true);
    sendFile->SetFilePath(QStringLiteral("/home/user/labels/batch-0412.prn"));
    sendFile->IntervalField()->setText(QStringLiteral("5"));
    ok &= Save(dialog, QStringLiteral("printdialog-sendfile"), language);
    // Changed only now, so that the earlier pictures show the initial print mode.
    dialog.PrintPage()->PrintModeList()->setCurrentIndex(1);
    dialog.SelectTab(0);
    ok &= Save(dialog, QStringLiteral("printdialog-pagemode"), language);

    CDlgOutPaperPassWord lock;
    lock.PasswordEdit()->setText(QStringLiteral("secret"));
    lock.show();
    ok &= Save(lock, QStringLiteral("outpaperlock"), language);

    // Declared before the dialog, which works on it through the pointer and so must not outlive
    // it.
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    CAdvancedSetting advanced;
    advanced.SetOwnerData(&settings);
    advanced.Init();
    advanced.show();
    ok &= Save(advanced, QStringLiteral("advancedsettings"), language);
    SetUsbPrinters({});
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Holds the settings file and the made-up serial lines for this run, and is deleted when
    // main() returns.
    QTemporaryDir home;
    qputenv("PELLANOR_HOME", home.path().toLocal8Bit());
    // Two serial lines, whatever the machine has.
    QDir(home.path()).mkpath(QStringLiteral("tty/ttyS1/device"));
    QDir(home.path()).mkpath(QStringLiteral("tty/ttyUSB0/device"));
    // Set before the port library is loaded and any serial page asks for lines.
    qputenv("PORTLINQ_SYS_CLASS_TTY", (home.path() + QStringLiteral("/tty")).toLocal8Bit());
    QApplication app(argc, argv);
    Cfg_Open(QStringLiteral("Qvz"), Cfg_DefaultFilePath());
    Cfg_SetNetIP(0xC0A80164);
    // A fixed font keeps the text size independent of the desktop's default font.
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    LoadPortlinq(QStringLiteral(PORTLINQ_DIR), [](const QString&) {});
    bool ok = true;
    // Pairs the name Lang_LoadLanguage takes with the suffix for the file names.
    for (const auto& [language, suffix] : { std::pair { "Chinese", "zh" }, std::pair { "English", "en" } }) {
        Lang_LoadLanguage(QString::fromLatin1(language));
        ok &= Shoot(QString::fromLatin1(suffix));
    }
    Cfg_Close();
    // A single failed picture in either language makes the exit code 1.
    return ok ? 0 : 1;
}
