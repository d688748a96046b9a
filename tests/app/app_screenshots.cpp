// Renders the main window with two labels, its File menu open, a toolbar of
// the user's, the customisation dialog, the window list, the About box, the
// welcome dialog, the main window while a label opens with the progress
// dialog of its databases loading, that dialog after Cancel and the messages
// of a cancelled load and of a print whose reading was cancelled, in Chinese
// and in English, to <build>/screenshots/.
#include "platform/vocabra/vocabra.h"
#include "app/about_dlg.h"
#include "app/app_texts.h"
#include "app/command_table.h"
#include "app/customize_dlg.h"
#include "app/window_list_dlg.h"
#include "app/first_startup_dlg.h"
#include "app/main_frame.h"
#include "app/widget_prompts.h"
#include "design/work_area_view.h"
#include "model/label_file.h"
#include "model/label_model.h"
#include "model/label_stream.h"
#include "model/xml/xml_label_file.h"
#include "print_dialogs/printing_texts.h"
#include "tests/app/app_test_support.h"
#include "tests/support/csv_connection.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QListWidget>
#include <QTabWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace pellanor;

namespace {

// The progress dialog of a label's databases loading, before and after
// Cancel, and the message that names the connections not read.
bool RenderDatabaseLoading(QWidget& window, const QString& suffix)
{
    window.activateWindow();
    WidgetPrompts prompts(0);
    bool ok = true;
    bool shot = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!dialog || shot)
            return;
        shot = true;
        ok = SaveScreenshot(*dialog, QStringLiteral("database-loading-%1").arg(suffix)) && ok;
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        ok = SaveScreenshot(*dialog, QStringLiteral("database-loading-cancelled-%1").arg(suffix)) && ok;
    });
    user.start(20);
    prompts.RunCancellable(Lang_Text(kTextReadingDatabases), [](const std::atomic<bool>& cancel) {
        while (!cancel)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // "cancelling" stays up a moment
    });
    user.stop();

    QTimer::singleShot(50, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ok = SaveScreenshot(*box, QStringLiteral("database-not-read-%1").arg(suffix)) && ok;
            box->button(QMessageBox::Ok)->click();
        }
    });
    const QStringList names { QStringLiteral("Products"), QStringLiteral("Customers"), QStringLiteral("Stock") };
    prompts.ShowMessage(Lang_Text(kTextConnectionsNotRead).arg(names.join(Lang_Text(kTextConnectionNameSeparator))));

    QTimer::singleShot(50, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ok = SaveScreenshot(*box, QStringLiteral("print-not-read-%1").arg(suffix)) && ok;
            box->button(QMessageBox::Ok)->click();
        }
    });
    prompts.ShowMessage(Lang_Text(kTextReadingCancelledNothingPrinted));
    return ok && shot;
}

// The program's prompts, whose readings wait until the window has been
// shot while the progress dialog is up.
class ShootingPrompts final : public UiPrompts {
public:
    void ShowMessage(const QString& text) override { m_widgets.ShowMessage(text); }
    void RunCancellable(const QString& text, const std::function<void(const std::atomic<bool>& cancel)>& work) override
    {
        m_widgets.RunCancellable(text, [this, &work](const std::atomic<bool>& cancel) {
            while (!shot && !cancel)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            work(cancel);
        });
    }
    std::atomic<bool> shot { false };

private:
    WidgetPrompts m_widgets { 0 };
};

// The main window of the program while a label file opens: its tab names
// the file, the progress dialog of its databases over it.
bool RenderLabelOpening(const QString& language, const QString& suffix)
{
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("stock.csv"));
    if (!testing::WriteCsvFile(csv, "Name\nbolt\n"))
        return false;
    CLabelModel label;
    label.SetConnections({ testing::CsvConnectionRecord(csv, QStringLiteral("Stock")) });
    const QString path = folder.filePath(QStringLiteral("stock.PVX"));
    if (!SaveWorkAreaFile({ &label }, path))
        return false;

    Lang_LoadLanguage(language);
    ShootingPrompts prompts;
    SetUiPrompts(&prompts);
    bool ok = false;
    {
        CSkelvaneApp app;
        app.SetWorkAreaFactory([](QWidget* parent) -> CWorkAreaBase* { return CWorkAreaView::CreateObject(parent); });
        CMainFrame* frame = app.CreateMainFrame(language);
        frame->resize(1280, 800);
        frame->show();
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!dialog || prompts.shot)
                return;
            QApplication::processEvents();
            QImage screen = frame->grab().toImage();
            {
                QPainter painter(&screen);
                painter.drawPixmap(frame->rect().center() - dialog->rect().center(), dialog->grab());
            }
            ok = SaveScreenshot(screen, QStringLiteral("label-opening-%1").arg(suffix));
            prompts.shot = true;
        });
        user.start(20);
        app.OpenLabelFile(path, 0);
        user.stop();
    }
    SetUiPrompts(nullptr);
    return ok;
}

bool Render(const QString& language, const QString& suffix)
{
    ShellFixture shell(language);
    shell.frame->resize(1280, 800);
    shell.frame->AddFontNames({ QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif") });
    shell.frame->SetFontSizes({ 8, 9, 10, 12, 14 });
    shell.app->RunCommand(cmd::NewLabel);
    shell.app->RunCommand(cmd::NewLabel);
    shell.Area(1)->labelView->setText(QStringLiteral("Pellanor"));
    Services().SetCursorPosText(12.5f, 30.25f);
    Services().SetPaintTimeText(4);
    QTest::qWait(50);
    bool ok = SaveScreenshot(*shell.frame, QStringLiteral("main-window-%1").arg(suffix));

    // The File menu drawn below its title in the menu bar.
    QAction* fileTitle = shell.frame->MenuBar()->actions().value(0);
    QMenu* file = fileTitle->menu();
    QWidget* fileButton = shell.frame->MenuBar()->widgetForAction(fileTitle);
    file->popup(fileButton->mapToGlobal(QPoint(0, fileButton->height())));
    QTest::qWait(50);
    QImage withMenu = shell.frame->grab().toImage();
    {
        QPainter painter(&withMenu);
        const QPoint at = fileButton->mapTo(shell.frame, QPoint(0, fileButton->height()));
        painter.drawPixmap(at, file->grab());
    }
    file->hide();
    ok = SaveScreenshot(withMenu, QStringLiteral("file-menu-%1").arg(suffix)) && ok;

    // A toolbar of the user's with text labels, and the customisation dialog
    // on its two pages.
    CMyMfcToolBar* mine = shell.frame->OnToolbarCreateNew(Lang_Text(kTextCustomToolBarName).arg(1));
    mine->SetButtons({ { cmd::Open, {} }, { cmd::Save, {} }, { 0, {} }, { cmd::PrinterSetup, {} } });
    mine->SetTextLabels(true);
    shell.frame->OnViewCustomize();
    CToolBarCustomizeDlg* customize = shell.frame->CustomizeDialog();
    customize->Categories()->setCurrentRow(0);
    customize->CommandList()->setCurrentRow(2);
    QTest::qWait(50);
    ok = SaveScreenshot(*shell.frame, QStringLiteral("user-toolbar-%1").arg(suffix)) && ok;
    ok = SaveScreenshot(*customize, QStringLiteral("customize-commands-%1").arg(suffix)) && ok;
    customize->Tabs()->setCurrentIndex(1);
    customize->SelectToolBar(mine);
    QTest::qWait(50);
    ok = SaveScreenshot(*customize, QStringLiteral("customize-toolbars-%1").arg(suffix)) && ok;
    customize->close();

    CWindowListDlg windows(*shell.frame);
    windows.show();
    QTest::qWait(50);
    ok = SaveScreenshot(windows, QStringLiteral("window-list-%1").arg(suffix)) && ok;

    CAboutDlg about;
    about.show();
    QTest::qWait(50);
    ok = SaveScreenshot(about, QStringLiteral("about-%1").arg(suffix)) && ok;

    // The welcome dialog with the pointer over its open choice.
    CDlgFirstStartup welcome;
    welcome.show();
    QTest::qWait(50);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), welcome.OpenControl().mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&welcome.OpenControl(), &enter);
    ok = SaveScreenshot(welcome, QStringLiteral("welcome-%1").arg(suffix)) && ok;
    welcome.close();
    return RenderDatabaseLoading(*shell.frame, suffix) && ok;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("PELLANOR_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    const bool ok = Render(QStringLiteral("Chinese"), QStringLiteral("zh"))
        && Render(QStringLiteral("English"), QStringLiteral("en"))
        && RenderLabelOpening(QStringLiteral("Chinese"), QStringLiteral("zh"))
        && RenderLabelOpening(QStringLiteral("English"), QStringLiteral("en"));
    return ok ? 0 : 1;
}
