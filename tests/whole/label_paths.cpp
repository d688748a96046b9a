// Paths of the driven program over one label: make, check, fail to open, quit.
//
//   new    the welcome dialog's "new label", page setup 72 x 76 mm, a text
//          placed with the text tool, Save As the file PELLANOR_DRIVE_FILE (a
//          PVX), then the window is closed.
//   check  once a label is open: prints "opened <path> <width> <height>,
//          <n> components" and closes the window.
//   unopenable       answers the message of a file that does not open,
//                    prints "running" once the main window goes on, closes it.
//   quit-modified    adds a text, closes the window, answers the save
//                    question Cancel ("kept open" while the label stays), then
//                    closes again and answers No.
//   close-key        adds a text, types Ctrl+F4 in the main window and
//                    answers the save question Cancel ("kept open" while the
//                    label stays), types Ctrl+F4 again and answers No, says
//                    "label window closed" once none is left and closes the
//                    main window.
//   failed-opens     once a label is open: drops each file of
//                    PELLANOR_DRIVE_OPENS (one path a line) on the main
//                    window, answers its message and prints "kept <title>,
//                    <n> components"; then Save and the window closed.
//   damaged-open     answers the message of a damaged file that opened in
//                    part, prints "window <title>, path '<path>', <n> labels",
//                    Save, enters PELLANOR_DRIVE_FILE in the file chooser that
//                    asks for a path, prints "saved <title>", closes the window.
//   save-too-large   adds a text, lowers the process's file-size limit
//                    (RLIMIT_FSIZE) to half the label file's size and saves:
//                    answers the message ("message: <text>"), gives the limit
//                    back, prints "modified <n>" (the label's modified flag),
//                    closes the window and answers the save question No.
#include "tests/whole/program_driver.h"

#include "design/work_area_view.h"
#include "model/label_model.h"
#include "app/command_table.h"
#include "widgets/controls/property_host.h"
#include "widgets/controls/spin_edit_ex.h"
#include "app/main_frame.h"
#include "app/skelvane_app.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <sys/resource.h>
#include <memory>

namespace driven {

using pellanor::theApp;

Path NewLabelSteps()
{
    const QString file = DriveFile();
    return {
        { "welcome dialog", [] { return Window("dlg_486") != nullptr; },
            [] {
                QWidget* newLabel = Window("dlg_486")->findChild<QWidget*>(QStringLiteral("idc_1249"));
                QTest::mouseClick(newLabel, Qt::LeftButton);
            } },
        { "page setup", [] { return Window("idd_401") != nullptr; },
            [] {
                auto* dialog = static_cast<CPropertyHost*>(Window("idd_401"));
                Type(dialog->findChild<CSpinEditEx*>(QStringLiteral("idc_1117")), QStringLiteral("72"));
                Type(dialog->findChild<CSpinEditEx*>(QStringLiteral("idc_1118")), QStringLiteral("76"));
                QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            } },
        { "new label shown", LabelOpenAndIdle, AddText },
        { "text added", [] { return LabelOpenAndIdle() && ComponentCount() == 1; },
            [] { theApp()->CommandAction(pellanor::cmd::SaveAs)->trigger(); } },
        { "save as", [] { return VisibleWindowOfType<QFileDialog>() != nullptr; }, [file] { EnterFileName(file); } },
        { "label saved",
            [file] { return LabelOpenAndIdle() && QFileInfo::exists(file) && ActiveWorkArea()->Path() == file; },
            CloseMainWindow },
    };
}

Path CheckSteps()
{
    return {
        { "label open", LabelOpenAndIdle,
            [] {
                pellanor::CWorkAreaView* area = ActiveWorkArea();
                const std::vector<pellanor::CLabelModel*> labels = area->LabelModels();
                const pellanor::PageAttribBlock page
                    = labels.empty() ? pellanor::PageAttribBlock {} : labels.front()->PageAttrib();
                std::printf("opened %s %g %g, %d components\n", qPrintable(area->Path()), double(page.LabelSizeWidth),
                    double(page.LabelSizeHeight), ComponentCount());
                std::fflush(stdout);
                CloseMainWindow();
            } },
    };
}

// A file that cannot be opened: its message, then the program goes on.
Path UnopenableSteps()
{
    return {
        { "message", MessageShown, [] { Answer("message", QMessageBox::Ok); } },
        { "goes on", [] { return !MessageShown() && theApp()->MainFrame()->isVisible(); },
            [] {
                Say("running");
                CloseMainWindow();
            } },
    };
}

// Drops a file on the main window, as a file manager does.
void DropFile(const QString& path)
{
    QMimeData mime;
    mime.setUrls({ QUrl::fromLocalFile(path) });
    QWidget* frame = theApp()->MainFrame();
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
}

Path FailedOpensSteps()
{
    const QStringList files = QString::fromLocal8Bit(qgetenv("PELLANOR_DRIVE_OPENS")).split(u'\n', Qt::SkipEmptyParts);
    const auto idle = [] { return LabelOpenAndIdle() && !MessageShown(); };
    Path path;
    for (const QString& file : files) {
        path.push_back({ "drop", idle, [file] { DropFile(file); } });
        path.push_back({ "message", MessageShown, [] { Answer("message", QMessageBox::Ok); } });
        path.push_back({ "kept", idle, [] {
                            std::printf(
                                "kept %s, %d components\n", qPrintable(ActiveWorkArea()->Title()), ComponentCount());
                            std::fflush(stdout);
                        } });
    }
    path.push_back({ "save", idle, [] { theApp()->CommandAction(pellanor::cmd::Save)->trigger(); } });
    path.push_back({ "saved", idle, [] {
                        Say("saved");
                        CloseMainWindow();
                    } });
    return path;
}

Path DamagedOpenSteps()
{
    const QString file = DriveFile();
    return {
        { "message", MessageShown, [] { Answer("message", QMessageBox::Ok); } },
        // Named once the open has ended.
        { "first labels shown",
            [] { return LabelOpenAndIdle() && !MessageShown() && !ActiveWorkArea()->Title().isEmpty(); },
            [] {
                pellanor::CWorkAreaView* area = ActiveWorkArea();
                std::printf("window %s, path '%s', %d labels\n", qPrintable(area->Title()), qPrintable(area->Path()),
                    int(area->LabelModels().size()));
                std::fflush(stdout);
                theApp()->CommandAction(pellanor::cmd::Save)->trigger();
            } },
        { "save asks for a path", [] { return VisibleWindowOfType<QFileDialog>() != nullptr; },
            [file] { EnterFileName(file); } },
        { "saved", [file] { return LabelOpenAndIdle() && ActiveWorkArea()->Path() == file; },
            [] {
                std::printf("saved %s\n", qPrintable(ActiveWorkArea()->Title()));
                std::fflush(stdout);
                CloseMainWindow();
            } },
    };
}

// A text added to the open label, then the window closed: Cancel at the save
// question keeps it open, No ends the program without saving.
Path QuitModifiedSteps()
{
    auto before = std::make_shared<int>(-1);
    return {
        { "label open", LabelOpenAndIdle,
            [before] {
                *before = ComponentCount();
                AddText();
            } },
        { "text added", [before] { return LabelOpenAndIdle() && ComponentCount() == *before + 1; }, CloseMainWindow },
        { "save question", MessageShown, [] { Answer("asked", QMessageBox::Cancel); } },
        { "kept open", [before] { return LabelOpenAndIdle() && ComponentCount() == *before + 1; },
            [] {
                Say("kept open");
                CloseMainWindow();
            } },
        { "asked again", MessageShown, [] { Answer("asked", QMessageBox::No); } },
    };
}

// A save past the file-size limit: reported as a failed save, the label
// stays modified, and the program goes on.
Path SaveTooLargeSteps()
{
    auto before = std::make_shared<int>(-1);
    auto limit = std::make_shared<rlimit>();
    return {
        { "label open", LabelOpenAndIdle,
            [before] {
                *before = ComponentCount();
                AddText();
            } },
        { "text added", [before] { return LabelOpenAndIdle() && ComponentCount() == *before + 1; },
            [limit] {
                getrlimit(RLIMIT_FSIZE, limit.get());
                rlimit lowered = *limit;
                lowered.rlim_cur = static_cast<rlim_t>(QFileInfo(ActiveWorkArea()->Path()).size() / 2);
                setrlimit(RLIMIT_FSIZE, &lowered);
                theApp()->CommandAction(pellanor::cmd::Save)->trigger();
            } },
        { "message", MessageShown,
            [limit] {
                Answer("message", QMessageBox::Ok);
                setrlimit(RLIMIT_FSIZE, limit.get());
            } },
        { "goes on", [] { return LabelOpenAndIdle() && !MessageShown(); },
            [] {
                std::printf("modified %d\n", ActiveWorkArea()->LabelModels().front()->Modified());
                std::fflush(stdout);
                CloseMainWindow();
            } },
        { "save question", MessageShown, [] { Answer("asked", QMessageBox::No); } },
    };
}

Path CloseKeySteps()
{
    auto before = std::make_shared<int>(-1);
    // The key as the window system hands it to the window, the label focused.
    const auto typeCloseKey = [] {
        ActiveWorkArea()->ActiveLabelView()->setFocus();
        QTest::keyClick(theApp()->MainFrame()->windowHandle(), Qt::Key_F4, Qt::ControlModifier);
    };
    return {
        { "label open", LabelOpenAndIdle,
            [before] {
                *before = ComponentCount();
                AddText();
            } },
        { "text added", [before] { return LabelOpenAndIdle() && ComponentCount() == *before + 1; }, typeCloseKey },
        { "save question", MessageShown, [] { Answer("asked", QMessageBox::Cancel); } },
        { "kept open", [before] { return LabelOpenAndIdle() && ComponentCount() == *before + 1; },
            [typeCloseKey] {
                Say("kept open");
                typeCloseKey();
            } },
        { "asked again", MessageShown, [] { Answer("asked", QMessageBox::No); } },
        { "label window closed", [] { return !ActiveWorkArea() && !QApplication::activeModalWidget(); },
            [] {
                Say("label window closed");
                CloseMainWindow();
            } },
    };
}

} // namespace driven
