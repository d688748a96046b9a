// Renders the program's message boxes that list or count things, in Chinese
// and in English, to <build>/screenshots/message-<what>-<zh|en>.png, as
// WidgetPrompts shows them over the program's window: sixty database
// connections that failed, a print file on a full disk, a lost printer after
// one label, faulty USB printer entries of the settings file. Each box must
// fit the screen.
#include "app/app_texts.h"
#include "app/widget_prompts.h"
#include "config/config_store.h"
#include "model/label_file.h"
#include "model/label_stream.h"
#include "platform/vocabra/vocabra.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace pellanor;

namespace {

constexpr int kFileNotWrittenText = 91105;
constexpr int kOneLinkLostMessageText = 91132;

// Runs show, which brings up a message box, and saves the box as name; the
// box is then answered. False when it was not shown whole on the screen.
bool ShootBox(const std::function<void()>& show, const QString& name)
{
    bool ok = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        user.stop();
        const QRect screen = box->screen()->availableGeometry();
        ok = SaveScreenshot(*box, name);
        if (box->frameGeometry().height() > screen.height()) {
            std::fprintf(stderr, "%s: %d px high on a %d px screen\n", qPrintable(name), box->frameGeometry().height(),
                screen.height());
            ok = false;
        }
        box->button(QMessageBox::Ok)->click();
    });
    user.start(10);
    show();
    QApplication::processEvents();
    return ok;
}

bool Shoot(WidgetPrompts& prompts, const QString& language)
{
    bool ok = true;
    OpenedLabelFile opened;
    for (int number = 1; number <= 60; ++number) {
        opened.failedConnections.append(
            Lang_Text(kTextConnectionFailedBecause)
                .arg(QStringLiteral("stock%1").arg(number),
                    QStringLiteral("The database file /home/user/labels/stock%1.csv does not exist.").arg(number)));
    }
    opened.labels.push_back(std::make_unique<CLabelModel>());
    ok &= ShootBox([&] { ReportOpenedLabelFile(QStringLiteral("/home/user/labels/stock.PVB"), opened); },
        QStringLiteral("message-connections-failed-") + language);
    // As the progress dialog tells a print file that could not be written.
    const QString fullDisk = Lang_Text(kFileNotWrittenText).arg(QStringLiteral("/home/user/print.prn"))
        + QLatin1Char('\n') + QString::fromLocal8Bit(std::strerror(ENOSPC));
    ok &= ShootBox([&] { prompts.ShowMessage(fullDisk); }, QStringLiteral("message-print-file-full-disk-") + language);
    ok &= ShootBox([&] { prompts.ShowMessage(Lang_Text(kOneLinkLostMessageText).arg(1)); },
        QStringLiteral("message-link-lost-one-label-") + language);
    // As the start tells the USB printer entries it left out.
    const QString faultyEntries = Lang_Text(kTextFaultyUsbModels)
                                      .arg(QStringLiteral("/home/user/.config/Pellanor/Pellanor.xml"),
                                          QStringLiteral("Model2: vendorId=\"1\", dpi=\"3OO\"\n"
                                                         "Model3: dpi=\"999999999\""));
    ok &= ShootBox(
        [&] { prompts.ShowMessage(faultyEntries); }, QStringLiteral("message-faulty-usb-entries-") + language);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home; // the settings the open step writes
    qputenv("PELLANOR_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    Cfg_Open(QStringLiteral("Qvz"), Cfg_DefaultFilePath());
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QWidget window; // the program's window, as large as the screen
    window.setGeometry(window.screen()->availableGeometry());
    window.show();
    window.activateWindow();
    WidgetPrompts prompts;
    SetUiPrompts(&prompts);
    bool ok = true;
    for (const auto& [language, suffix] : { std::pair { "Chinese", "zh" }, std::pair { "English", "en" } }) {
        Lang_LoadLanguage(QString::fromLatin1(language));
        ok &= Shoot(prompts, QString::fromLatin1(suffix));
    }
    SetUiPrompts(nullptr);
    Cfg_Close();
    return ok ? 0 : 1;
}
