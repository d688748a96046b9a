// Renders the template download and firmware upgrade dialogs on each of
// their three port tabs, and the password dialog, once in Chinese and once in
// English, to <build>/screenshots/<window>-<zh|en>.png. A USB printer is
// plugged into the fake bus so the USB page lists one.
#include "tests/printing/maintenance/maintenance_fixture.h"
#include "tests/support/screenshot.h"

#include "config/config_store.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/dlg_download_template.h"
#include "print_dialogs/dlg_printer_app_update.h"
#include "print_dialogs/dlg_update_password.h"
#include "printing/job/usb_printers.h"
#include "printing/maintenance/maintenance_texts.h"
#include "print_dialogs/maintenance_port_tabs.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>

using namespace pellanor;
using namespace maintenance_test;

namespace {

// Runs once for each language, after it is loaded: the dialogs are built anew here so that their
// texts come from that language. Returns false if any picture could not be saved.
bool Shoot(const QString& language)
{
    bool ok = true;
    // In the order of the dialogs' tabs, since the same index selects the tab and names the file.
    const char* tabs[] = { "usb", "net", "com" };
    CDlgDownloadTemplate download;
    download.PathEdit()->setText(QStringLiteral("/home/user/labels/shipping.FRM"));
    // Set by hand to show a download under way; nothing is sent.
    download.ProgressBar()->setValue(40);
    download.show();
    for (int tab = 0; tab < 3; ++tab) {
        download.PortTabs()->setCurrentIndex(tab);
        // &= still evaluates its right side after a failure, so one failed picture is remembered
        // and the rest are taken all the same.
        ok &= SaveScreenshot(download, QStringLiteral("downloadtemplate-%1-%2").arg(tabs[tab], language));
    }
    CDlgPrinterAppUpdate upgrade;
    upgrade.PathEdit()->setText(QStringLiteral("/home/user/firmware/QX80_V1.11.qvz"));
    upgrade.StatusLine()->setText(Lang_Text(kTextRestarting) + QStringLiteral(".."));
    upgrade.show();
    for (int tab = 0; tab < 3; ++tab) {
        upgrade.PortTabs()->setCurrentIndex(tab);
        ok &= SaveScreenshot(upgrade, QStringLiteral("printerupgrade-%1-%2").arg(tabs[tab], language));
    }
    CDlgUpdatePassword password("password=x");
    password.PasswordEdit()->setText(QStringLiteral("secret"));
    password.show();
    ok &= SaveScreenshot(password, QStringLiteral("updatepassword-") + language);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A fixed font and size keep the pictures from following the desktop's default font.
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QTemporaryDir home;
    Cfg_Open(QStringLiteral("Shots"), home.filePath(QStringLiteral("Pellanor.xml")));
    Cfg_SetDTNetIP1(192);
    Cfg_SetDTNetIP2(168);
    Cfg_SetDTNetIP3(1);
    Cfg_SetDTNetIP4(50);
    Cfg_SetDTNetPort(9100);
    Bus().Plug(PrinterAt(0xF0E1, 0x1002, 9, { 2 }));
    // Discovery lists the printer some time after it is plugged in; without the wait the USB tab
    // could be drawn with an empty list.
    WaitUntil([] { return g_UsbPrinters.GetSize() == 1; });
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    bool ok = true;
    // The first name loads the language, the second goes into the file names.
    for (const auto& [language, suffix] : { std::pair { "Chinese", "zh" }, std::pair { "English", "en" } }) {
        Lang_LoadLanguage(QString::fromLatin1(language));
        ok &= Shoot(QString::fromLatin1(suffix));
    }
    Cfg_Close();
    // Exit code 0 only if each picture was saved, so a build step can tell.
    return ok ? 0 : 1;
}
