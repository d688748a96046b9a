// The main window's bars: the pane menu, the customisation dialog, Alt+drag,
// the saved workspace with its buttons; the window list; the printer setup.
#include "tests/app/customize_tests.h"

#include "app/command_table.h"
#include "app/customize_dlg.h"
#include "app/toolbar_workspace.h"
#include "app/window_list_dlg.h"
#include "tests/app/app_test_support.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

using namespace pellanor;

namespace {

QSettings WindowSettings()
{
    return QSettings(MainWindowSettingsOrganization(), QStringLiteral("Pellanor"));
}

CMyMfcToolBar* Bar(CMainFrame& frame, const char* name)
{
    return frame.FindToolBar(QString::fromLatin1(name));
}

QList<int> Ids(const CMyMfcToolBar& bar)
{
    QList<int> ids;
    for (const ToolBarButton& button : bar.Buttons())
        ids.append(button.id);
    return ids;
}

// Drops data on a bar at a point, as a drag ending there does; true when the
// bar took it.
bool Drop(CMyMfcToolBar& bar, QMimeData* data, QPoint at = QPoint(1, 1))
{
    const std::unique_ptr<QMimeData> owned(data);
    return data && bar.DropData(data, at) != Qt::IgnoreAction;
}

// The mime data the dialog's command list drags for a command.
QMimeData* DraggedCommand(CToolBarCustomizeDlg& dialog, int category, int id)
{
    dialog.Categories()->setCurrentRow(category);
    QListWidget* list = dialog.CommandList();
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(Qt::UserRole).toInt() == id)
            return list->model()->mimeData({ list->model()->index(row, 0) });
    }
    return nullptr;
}

// Answers the next modal dialog from the event loop: hands it to answer,
// which closes it.
void AnswerNextModal(std::function<void(QWidget*)> answer)
{
    QTimer::singleShot(0, qApp, [answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal)
            answer(modal);
    });
}

QByteArray Png(QColor colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

const QList<int> kDefaultMenuBar { -1, -2, -3 };

} // namespace

void ToolBarCustomizeTest::cleanup()
{
    ClearWorkspaceState();
}

void ToolBarCustomizeTest::paneMenuListsTheToolBarsAndEndsWithCustom()
{
    ShellFixture shell(QStringLiteral("Chinese"));
    shell.frame->OnToolbarCreateNew(QStringLiteral("Mine"));
    std::unique_ptr<QMenu> menu(shell.frame->createPopupMenu());
    QStringList rows;
    for (QAction* action : menu->actions())
        rows.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(rows,
        QStringList(
            { QStringLiteral("标准"), QStringLiteral("object"), QStringLiteral("view"), QStringLiteral("layout"),
                QStringLiteral("format"), QStringLiteral("Mine"), QStringLiteral("-"), QStringLiteral("custom...") }));
    QCOMPARE(menu->actions().last(), shell.frame->Action(cmd::Customize));

    // An entry hides its bar and shows it again.
    CMyMfcToolBar* view = Bar(*shell.frame, "toolbar_view");
    QAction* viewEntry = menu->actions().at(2);
    QVERIFY(viewEntry->isChecked());
    viewEntry->trigger();
    QVERIFY(view->isHidden());
    QVERIFY(!viewEntry->isChecked());
    viewEntry->trigger();
    QVERIFY(!view->isHidden());

    // "custom..." opens the customisation dialog beside the window.
    QVERIFY(!shell.frame->IsCustomizing());
    menu->actions().last()->trigger();
    QVERIFY(shell.frame->IsCustomizing());
    QVERIFY(!shell.frame->CustomizeDialog()->isModal());
}

void ToolBarCustomizeTest::dialogPutsCommandsOnANewToolBarAndTakesThemOff()
{
    ShellFixture shell;
    CMyMfcToolBar* mainBar = Bar(*shell.frame, "toolbar_main");
    // Without the dialog open, commands are not taken.
    QVERIFY(!Drop(*shell.frame->MenuBar(), CommandMimeData(cmd::Open)));

    shell.frame->Action(cmd::Customize)->trigger();
    CToolBarCustomizeDlg* dialog = shell.frame->CustomizeDialog();
    QVERIFY(dialog);
    // The File menu's commands, in menu order, then the other menus and all.
    QCOMPARE(dialog->Categories()->item(0)->text(), QStringLiteral("File"));
    QCOMPARE(
        dialog->CategoryCommands(0).mid(0, 4), QList<int>({ cmd::NewLabel, cmd::NewTemplate, cmd::Open, cmd::Close }));
    QCOMPARE(dialog->Categories()->count(), 4);

    // New asks for the name and makes the bar with its "custom..." button.
    dialog->Tabs()->setCurrentIndex(1);
    AnswerNextModal([](QWidget* modal) {
        auto* ask = qobject_cast<QInputDialog*>(modal);
        QVERIFY(ask);
        QCOMPARE(ask->textValue(), QStringLiteral("Custom 1"));
        ask->setTextValue(QStringLiteral("Mine"));
        ask->accept();
    });
    dialog->findChild<QPushButton*>(QStringLiteral("idc_new_toolbar"))->click();
    CMyMfcToolBar* mine = Bar(*shell.frame, "toolbar_user_1");
    QVERIFY(mine);
    QCOMPARE(mine->windowTitle(), QStringLiteral("Mine"));
    QCOMPARE(mine->actions().last(), shell.frame->Action(cmd::Customize));
    QCOMPARE(dialog->SelectedToolBar(), mine);
    QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("idc_delete_toolbar"))->isEnabled());
    QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("idc_reset_toolbar"))->isEnabled());

    // Commands dragged from the list land where they are dropped.
    QVERIFY(Drop(*mine, DraggedCommand(*dialog, 0, cmd::Save)));
    QVERIFY(Drop(*mine, DraggedCommand(*dialog, 0, cmd::Open)));
    QCOMPARE(Ids(*mine), QList<int>({ cmd::Open, cmd::Save }));
    QCOMPARE(mine->actions().last(), shell.frame->Action(cmd::Customize));
    // The fixed bars keep their buttons.
    const QList<QAction*> before = mainBar->actions();
    QVERIFY(!Drop(*mainBar, DraggedCommand(*dialog, 0, cmd::Open)));
    QCOMPARE(mainBar->actions(), before);

    // A button follows its command's state and runs it.
    QAction* save = mine->actions().at(1);
    QVERIFY(!save->isEnabled());
    shell.AddWorkArea(QStringLiteral("a"));
    QVERIFY(save->isEnabled());
    CallLog().clear();
    save->trigger();
    QCOMPARE(CallLog(), QStringList({ QStringLiteral("a:OnSave") }));

    // With text labels the buttons carry the command's name.
    dialog->findChild<QCheckBox*>(QStringLiteral("idc_text_labels"))->setChecked(true);
    QCOMPARE(mine->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(qobject_cast<QToolButton*>(mine->widgetForAction(save))->text(), QStringLiteral("Save"));

    // Dragged off the bar, a button goes.
    mine->FinishButtonDrag(0);
    QCOMPARE(Ids(*mine), QList<int>({ cmd::Save }));

    dialog->findChild<QPushButton*>(QStringLiteral("idc_delete_toolbar"))->click();
    QVERIFY(!Bar(*shell.frame, "toolbar_user_1"));
    QCOMPARE(shell.frame->ToolBars().size(), 6);
}

// The customisation dialog deletes itself when it closes; closed (by an
// assistive tool, which passes modality) while New asks for the bar's name,
// it leaves the question up, and the bar named is made.
void ToolBarCustomizeTest::theNameQuestionOutlivesTheDialogClosedUnderIt()
{
    ShellFixture shell;
    shell.frame->Action(cmd::Customize)->trigger();
    const QPointer<CToolBarCustomizeDlg> dialog = shell.frame->CustomizeDialog();
    QVERIFY(dialog);
    QPointer<QInputDialog> ask;
    bool askOutlivedTheDialog = false;
    QTimer user;
    connect(&user, &QTimer::timeout, [&] {
        if (!ask) {
            ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (ask)
                dialog->close();
            return;
        }
        if (dialog)
            return; // not yet deleted
        user.stop();
        askOutlivedTheDialog = true;
        ask->setTextValue(QStringLiteral("Kept"));
        ask->accept();
    });
    user.start(5);
    dialog->findChild<QPushButton*>(QStringLiteral("idc_new_toolbar"))->click();
    user.stop();
    QVERIFY(dialog.isNull());
    QVERIFY(askOutlivedTheDialog);
    CMyMfcToolBar* kept = Bar(*shell.frame, "toolbar_user_1");
    QVERIFY(kept);
    QCOMPARE(kept->windowTitle(), QStringLiteral("Kept"));
    QVERIFY(ask.isNull());
}

void ToolBarCustomizeTest::altDragMovesButtonsWithinAndBetweenBars()
{
    ShellFixture shell;
    CMyMfcToolBar* mine = shell.frame->OnToolbarCreateNew(QStringLiteral("Mine"));
    mine->SetButtons({ { cmd::Open, {} }, { 0, {} }, { cmd::Save, {} }, { cmd::SaveAs, {} } });
    QCoreApplication::processEvents();

    // An Alt press takes the button for a drag instead of running it.
    QWidget* open = mine->widgetForAction(mine->actions().at(0));
    QSignalSpy ran(mine->actions().at(0), &QAction::triggered);
    QTest::mousePress(open, Qt::LeftButton, Qt::AltModifier);
    QTest::mouseRelease(open, Qt::LeftButton, Qt::AltModifier);
    QCOMPARE(ran.count(), 0);

    // Within the bar: the first button dropped behind the last.
    const QRect last = mine->actionGeometry(mine->actions().at(3));
    QVERIFY(Drop(*mine, BarButtonMimeData(mine->objectName(), 0), last.center() + QPoint(last.width() / 2, 0)));
    mine->FinishButtonDrag(0);
    QCOMPARE(Ids(*mine), QList<int>({ 0, cmd::Save, cmd::SaveAs, cmd::Open }));

    // To another bar: Save goes to the front of the menu bar.
    QVERIFY(Drop(*shell.frame->MenuBar(), BarButtonMimeData(mine->objectName(), 1), QPoint(0, 0)));
    mine->FinishButtonDrag(1);
    QCOMPARE(Ids(*mine), QList<int>({ 0, cmd::SaveAs, cmd::Open }));
    QCOMPARE(Ids(*shell.frame->MenuBar()), QList<int>({ cmd::Save, -1, -2, -3 }));

    // A menu stays on the menu bar; the fixed bars take nothing.
    QVERIFY(!Drop(*mine, BarButtonMimeData(QStringLiteral("menubar"), 1)));
    QVERIFY(!Drop(*Bar(*shell.frame, "toolbar_view"), BarButtonMimeData(mine->objectName(), 1)));
    QCOMPARE(Ids(*shell.frame->MenuBar()), QList<int>({ cmd::Save, -1, -2, -3 }));
    // Dropped where no bar takes it, a button goes.
    mine->FinishButtonDrag(0);
    QCOMPARE(Ids(*mine), QList<int>({ cmd::SaveAs, cmd::Open }));
    // A fixed bar's buttons are not taken by an Alt press.
    CMyMfcToolBar* mainBar = Bar(*shell.frame, "toolbar_main");
    QSignalSpy about(shell.frame->Action(cmd::RfidTool), &QAction::triggered);
    QWidget* rfid = Bar(*shell.frame, "toolbar_object")->widgetForAction(shell.frame->Action(cmd::RfidTool));
    QTest::mouseClick(rfid, Qt::LeftButton, Qt::AltModifier);
    QCOMPARE(about.count(), 1);
    QVERIFY(mainBar->actions().contains(shell.frame->Action(cmd::Open)));
}

void ToolBarCustomizeTest::resetGivesTheMenuBarItsMenus()
{
    ShellFixture shell(QStringLiteral("Chinese"));
    shell.frame->OnViewCustomize();
    CToolBarCustomizeDlg* dialog = shell.frame->CustomizeDialog();
    CMyMfcToolBar* menuBar = shell.frame->MenuBar();
    QCOMPARE(Ids(*menuBar), kDefaultMenuBar);
    QVERIFY(Drop(*menuBar, DraggedCommand(*dialog, 1, cmd::WindowList), QPoint(0, 0)));
    menuBar->FinishButtonDrag(1);
    QCOMPARE(Ids(*menuBar), QList<int>({ cmd::WindowList, -2, -3 }));
    QCOMPARE(
        qobject_cast<QToolButton*>(menuBar->widgetForAction(menuBar->actions().at(0)))->text(), QStringLiteral("窗口"));

    dialog->SelectToolBar(Bar(*shell.frame, "toolbar_main"));
    auto* reset = dialog->findChild<QPushButton*>(QStringLiteral("idc_reset_toolbar"));
    QVERIFY(!reset->isEnabled());
    dialog->SelectToolBar(menuBar);
    QVERIFY(reset->isEnabled());
    reset->click();
    QCOMPARE(Ids(*menuBar), kDefaultMenuBar);
    QCOMPARE(menuBar->actions().at(0)->menu()->title(), QStringLiteral("文件(&F)"));
}

namespace {

// Prompts that answer a file chooser with a path.
class ChoosingPrompts final : public UiPrompts {
public:
    void ShowMessage(const QString& text) override { shown.append(text); }
    QString ChooseOpenFile(const QString&, const QString&, const QString& filter) override
    {
        filters.append(filter);
        return path;
    }
    QString path;
    QStringList shown;
    QStringList filters;
};

// Picks the entry of the context menu the right button opens on a bar's button.
void PickFromButtonMenu(CMyMfcToolBar& bar, int index, int entry)
{
    QTimer::singleShot(0, qApp, [entry] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QAction* action = menu->actions().value(entry);
            menu->close();
            if (action)
                action->trigger();
        }
    });
    QWidget* button = bar.widgetForAction(bar.actions().at(index));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(button, &event);
    QCoreApplication::processEvents();
}

} // namespace

void ToolBarCustomizeTest::buttonTakesAnImageOfTheUsersChoice()
{
    ShellFixture shell;
    ChoosingPrompts prompts;
    SetUiPrompts(&prompts);
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("big.png"));
    QImage big(400, 200, QImage::Format_RGB32);
    big.fill(Qt::blue);
    QVERIFY(big.save(picture));

    CMyMfcToolBar* mine = shell.frame->OnToolbarCreateNew(QStringLiteral("Mine"));
    mine->SetButtons({ { cmd::Open, {} }, { cmd::Save, {} } });
    shell.frame->OnViewCustomize();
    QCoreApplication::processEvents();
    // Choose image...: the picture, scaled to the button.
    prompts.path = picture;
    PickFromButtonMenu(*mine, 1, 0);
    const QImage chosen = QImage::fromData(mine->Buttons().at(1).image);
    QCOMPARE(chosen.size(), QSize(40, 20));
    QCOMPARE(chosen.pixelColor(5, 5), QColor(Qt::blue));
    QVERIFY(prompts.filters.value(0).contains(QLatin1String("*.png")));
    QCOMPARE(mine->Buttons().at(0).image, QByteArray());
    // A file that is no picture changes nothing and is reported.
    prompts.path = folder.filePath(QStringLiteral("missing.png"));
    PickFromButtonMenu(*mine, 1, 0);
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(QImage::fromData(mine->Buttons().at(1).image).size(), QSize(40, 20));
    // Default image: the command's own picture again; Delete: the button goes.
    PickFromButtonMenu(*mine, 1, 2);
    QCOMPARE(mine->Buttons().at(1).image, QByteArray());
    PickFromButtonMenu(*mine, 0, 3);
    QCOMPARE(Ids(*mine), QList<int>({ cmd::Save }));
    SetUiPrompts(&shell.prompts);
}

// The user images come from UserImages.bmp in the current folder when the
// window is made: a strip of square images, each as high as the strip. The
// button menu offers them beside a picture file; one chosen is kept with the
// button as a chosen file is. Without a readable bitmap there are none, and
// nothing is said.
void ToolBarCustomizeTest::buttonTakesOneOfTheUserImages_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QList<QColor>>("offered");

    // Squares of red, green and blue, then what is left (grey) of width.
    const QList<QColor> colours { Qt::red, Qt::green, Qt::blue };
    const auto stripBmp = [&colours](int width) {
        QImage strip(width, 16, QImage::Format_RGB32);
        strip.fill(Qt::gray);
        for (int i = 0; i < colours.size(); ++i)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    strip.setPixelColor(16 * i + x, y, colours[i]);
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        strip.save(&buffer, "BMP");
        return bmp;
    };
    const QByteArray bmp = stripBmp(48);

    const QString name = QStringLiteral("UserImages.bmp");
    QTest::newRow("strip of three") << name << bmp << colours;
    QTest::newRow("a part square is left out") << name << stripBmp(56) << colours;
    QTest::newRow("missing") << QString() << QByteArray() << QList<QColor>();
    QTest::newRow("another case") << QStringLiteral("userimages.bmp") << bmp << QList<QColor>();
    QTest::newRow("not a bitmap") << name << QByteArray("BM but garbage after it") << QList<QColor>();
    QTest::newRow("a PNG by that name") << name << Png(Qt::red) << QList<QColor>();
}

void ToolBarCustomizeTest::buttonTakesOneOfTheUserImages()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, contents);
    QFETCH(QList<QColor>, offered);
    QTemporaryDir folder;
    if (!fileName.isEmpty()) {
        QFile file(folder.filePath(fileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    auto shell = std::make_unique<ShellFixture>();
    QDir::setCurrent(before);

    CMyMfcToolBar* mine = shell->frame->OnToolbarCreateNew(QStringLiteral("Mine"));
    mine->SetButtons({ { cmd::Open, {} }, { cmd::Save, {} } });
    shell->frame->OnViewCustomize();
    QCoreApplication::processEvents();
    // The menu's second entry holds the user images, one entry each.
    QList<QColor> shown;
    bool enabled = false;
    QTimer::singleShot(0, qApp, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QMenu* userImages = menu->actions().value(1)->menu();
            if (userImages) {
                enabled = userImages->isEnabled();
                for (QAction* image : userImages->actions())
                    shown.append(image->icon().pixmap(16, 16).toImage().pixelColor(8, 8));
                if (!userImages->actions().isEmpty())
                    userImages->actions().constLast()->trigger();
            }
            menu->close();
        }
    });
    QWidget* button = mine->widgetForAction(mine->actions().at(1));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(button, &event);
    QCoreApplication::processEvents();

    QCOMPARE(shown, offered);
    QCOMPARE(enabled, !offered.isEmpty());
    QVERIFY(shell->prompts.shown.isEmpty());
    if (offered.isEmpty()) {
        QCOMPARE(mine->Buttons().at(1).image, QByteArray());
        return;
    }
    const QImage taken = QImage::fromData(mine->Buttons().at(1).image);
    QCOMPARE(taken.size(), QSize(16, 16));
    QCOMPARE(taken.pixelColor(8, 8), offered.last());
    QCOMPARE(mine->Buttons().at(0).image, QByteArray());
    // Kept with the workspace as a chosen file is.
    QVERIFY(shell->frame->close());
    shell.reset();
    ShellFixture next;
    QCOMPARE(
        QImage::fromData(Bar(*next.frame, "toolbar_user_1")->Buttons().at(1).image).pixelColor(8, 8), offered.last());
}

// UserImages.bmp is read only when it is a regular file no larger than a
// strip can be: a named pipe (which would hold up the start until something
// writes to it), a folder, or a strip with far more bytes after it give no
// user images.
void ToolBarCustomizeTest::userImagesComeOnlyFromARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << QStringLiteral("pipe");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("too large") << QStringLiteral("large");
}

void ToolBarCustomizeTest::userImagesComeOnlyFromARegularFile()
{
    QFETCH(QString, kind);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("UserImages.bmp"));
    if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QImage strip(48, 16, QImage::Format_RGB32);
        strip.fill(Qt::red);
        QVERIFY(strip.save(path, "BMP"));
        QVERIFY(!LoadUserImages(path).isEmpty()); // read while it is small
        QVERIFY(QFile::resize(path, 4096LL * 4096 * 4 + 1024 * 1024));
    }
    QVERIFY(LoadUserImages(path).isEmpty());
}

void ToolBarCustomizeTest::barsDockWhereTheyMay()
{
    ShellFixture shell;
    CMyMfcToolBar* object = Bar(*shell.frame, "toolbar_object");
    QCOMPARE(shell.frame->toolBarArea(shell.frame->MenuBar()), Qt::TopToolBarArea);
    QCOMPARE(shell.frame->toolBarArea(object), Qt::LeftToolBarArea);
    QCOMPARE(object->allowedAreas(), Qt::LeftToolBarArea);
    for (CMyMfcToolBar* bar : shell.frame->ToolBars()) {
        QVERIFY(bar->isMovable() && bar->isFloatable());
        if (bar != object)
            QCOMPARE(bar->allowedAreas(), Qt::AllToolBarAreas);
    }
    // The menu bar docks at a side, its menus one below the other.
    shell.frame->addToolBar(Qt::RightToolBarArea, shell.frame->MenuBar());
    QApplication::processEvents();
    QCOMPARE(shell.frame->MenuBar()->orientation(), Qt::Vertical);
    QAction* file = shell.frame->MenuBar()->actions().at(0);
    QAction* tools = shell.frame->MenuBar()->actions().at(1);
    QVERIFY(
        shell.frame->MenuBar()->actionGeometry(tools).top() >= shell.frame->MenuBar()->actionGeometry(file).bottom());
    // Alt and a menu's letter opens it where it stands.
    shell.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shell.frame));
    QString opened;
    QTimer::singleShot(0, qApp, [&opened] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            opened = menu->title();
            menu->close();
        }
    });
    QTest::keyClick(shell.frame, Qt::Key_T, Qt::AltModifier);
    QCOMPARE(opened, QStringLiteral("Tools(&T)"));
    // A floating bar docks again.
    CMyMfcToolBar* view = Bar(*shell.frame, "toolbar_view");
    view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    shell.frame->addToolBar(Qt::BottomToolBarArea, view);
    QCOMPARE(shell.frame->toolBarArea(view), Qt::BottomToolBarArea);
    QVERIFY(!view->isFloating());
}

void ToolBarCustomizeTest::workspaceComesBackAsItWasLeft()
{
    const QByteArray red = Png(Qt::red);
    {
        ShellFixture shell;
        CMyMfcToolBar* mine = shell.frame->OnToolbarCreateNew(QStringLiteral("Mine"));
        mine->SetButtons({ { cmd::Open, {} }, { 0, {} }, { cmd::Save, {} } });
        mine->SetButtonImage(2, QImage::fromData(red));
        shell.frame->OnToolbarCreateNew(QStringLiteral("Second"))->SetButtons({ { cmd::About, {} } });
        Bar(*shell.frame, "toolbar_main")->SetTextLabels(true);
        shell.frame->MenuBar()->InsertButton(3, { cmd::PrinterSetup, {} });
        shell.frame->addToolBar(Qt::BottomToolBarArea, mine);
        shell.frame->addToolBar(Qt::RightToolBarArea, shell.frame->MenuBar());
        Bar(*shell.frame, "toolbar_view")->hide();
        QVERIFY(shell.frame->close());
    }
    ShellFixture shell;
    CMyMfcToolBar* mine = Bar(*shell.frame, "toolbar_user_1");
    QVERIFY(mine);
    QCOMPARE(mine->windowTitle(), QStringLiteral("Mine"));
    QCOMPARE(Ids(*mine), QList<int>({ cmd::Open, 0, cmd::Save }));
    QVERIFY(!mine->Buttons().at(2).image.isEmpty());
    QCOMPARE(QImage::fromData(mine->Buttons().at(2).image).pixelColor(3, 3), QColor(Qt::red));
    QCOMPARE(mine->actions().last(), shell.frame->Action(cmd::Customize));
    QCOMPARE(shell.frame->toolBarArea(mine), Qt::BottomToolBarArea);
    QCOMPARE(Ids(*Bar(*shell.frame, "toolbar_user_2")), QList<int>({ cmd::About }));
    QVERIFY(Bar(*shell.frame, "toolbar_main")->TextLabels());
    QCOMPARE(Bar(*shell.frame, "toolbar_main")->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(Ids(*shell.frame->MenuBar()), QList<int>({ -1, -2, -3, cmd::PrinterSetup }));
    QCOMPARE(shell.frame->toolBarArea(shell.frame->MenuBar()), Qt::RightToolBarArea);
    QVERIFY(Bar(*shell.frame, "toolbar_view")->isHidden());
}

// The name box, New and the bars take no more than the saved workspace takes
// back, so the next start keeps all of it: a name typed longer is cut to
// the longest one, New stops at the most bars, a full bar takes no command
// and leaves a button dragged onto it on its own bar.
void ToolBarCustomizeTest::customisationStaysWithinWhatTheNextStartTakes()
{
    const QString longest(kMaxToolBarTitleLength, u'名');
    {
        ShellFixture shell;
        shell.frame->OnViewCustomize();
        CToolBarCustomizeDlg* dialog = shell.frame->CustomizeDialog();
        auto* newBar = dialog->findChild<QPushButton*>(QStringLiteral("idc_new_toolbar"));
        AnswerNextModal([](QWidget* modal) {
            auto* field = modal->findChild<QLineEdit*>();
            QVERIFY(field);
            // Pasted over the suggestion.
            field->selectAll();
            field->insert(QString(kMaxToolBarTitleLength + 1, u'名'));
            static_cast<QDialog*>(modal)->accept();
        });
        newBar->click();
        CMyMfcToolBar* first = Bar(*shell.frame, "toolbar_user_1");
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), longest);
        // Rename keeps to the same length.
        AnswerNextModal([](QWidget* modal) {
            auto* field = modal->findChild<QLineEdit*>();
            field->end(false);
            QTest::keyClicks(field, QStringLiteral("more"));
            QCOMPARE(field->text().size(), kMaxToolBarTitleLength);
            static_cast<QDialog*>(modal)->accept();
        });
        dialog->findChild<QPushButton*>(QStringLiteral("idc_rename_toolbar"))->click();
        QCOMPARE(first->windowTitle(), longest);

        while (newBar->isEnabled()) {
            AnswerNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
            newBar->click();
        }
        QCOMPARE(shell.frame->ToolBars().size(), kMaxWorkspaceBars);
        dialog->OnNewToolBar(); // asks nothing, makes nothing
        QCOMPARE(shell.frame->ToolBars().size(), kMaxWorkspaceBars);

        CMyMfcToolBar* second = Bar(*shell.frame, "toolbar_user_2");
        second->SetButtons({ { cmd::Open, {} } });
        int taken = 0;
        while (Drop(*first, DraggedCommand(*dialog, 0, cmd::Save)) && taken <= kMaxBarButtons)
            ++taken;
        QCOMPARE(taken, kMaxBarButtons);
        QVERIFY(first->IsFull());
        QVERIFY(Drop(*first, BarButtonMimeData(second->objectName(), 0)));
        second->FinishButtonDrag(0);
        QCOMPARE(Ids(*second), QList<int>({ cmd::Open }));
        QCOMPARE(first->ButtonCount(), kMaxBarButtons);
        // A button of the full bar still moves within it.
        first->RemoveButton(0);
        QVERIFY(first->InsertButton(0, { cmd::Open, {} }));
        QVERIFY(Drop(*first, BarButtonMimeData(first->objectName(), 0), QPoint(10000, 10000)));
        first->FinishButtonDrag(0);
        QCOMPARE(Ids(*first).constLast(), cmd::Open);
        QVERIFY(shell.frame->close());
    }
    ShellFixture next;
    QCOMPARE(next.frame->ToolBars().size(), kMaxWorkspaceBars);
    QCOMPARE(Bar(*next.frame, "toolbar_user_1")->windowTitle(), longest);
    QCOMPARE(Bar(*next.frame, "toolbar_user_1")->ButtonCount(), kMaxBarButtons);
    QCOMPARE(Ids(*Bar(*next.frame, "toolbar_user_2")), QList<int>({ cmd::Open }));
}

void ToolBarCustomizeTest::damagedWorkspaceGivesTheFirstLayout_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("damageState");
    const QByteArray good
        = R"({"format":1,"bars":[{"name":"toolbar_user_1","user":true,"title":"Mine","buttons":[{"id":32813}]}]})";
    QTest::newRow("good record, damaged state") << good << true;
    QTest::newRow("not JSON") << QByteArray("\x01\x02garbage") << false;
    QTest::newRow("other format") << QByteArray(
        R"({"format":7,"bars":[{"name":"toolbar_user_1","user":true,"title":"Mine","buttons":[]}]})")
                                  << false;
    QTest::newRow("unknown command") << QByteArray(
        R"({"format":1,"bars":[{"name":"toolbar_user_1","user":true,"title":"Mine","buttons":[{"id":4242}]}]})")
                                     << false;
    QTest::newRow("toolbar-only command") << QByteArray(
        R"({"format":1,"bars":[{"name":"toolbar_user_1","user":true,"title":"Mine","buttons":[{"id":32798}]}]})")
                                          << false;
    QTest::newRow("menu on a toolbar") << QByteArray(
        R"({"format":1,"bars":[{"name":"toolbar_user_1","user":true,"title":"Mine","buttons":[{"id":-1}]}]})")
                                       << false;
    QTest::newRow("foreign bar") << QByteArray(R"({"format":1,"bars":[{"name":"dock_other","text":true}]})") << false;
    QTest::newRow("bar twice") << QByteArray(
        R"({"format":1,"bars":[{"name":"toolbar_user_1","user":true,"title":"A","buttons":[]},)"
        R"({"name":"toolbar_user_1","user":true,"title":"B","buttons":[]}]})")
                               << false;
    QTest::newRow("image not a picture") << QByteArray(
        R"({"format":1,"bars":[{"name":"toolbar_user_1","user":true,"title":"Mine","buttons":[{"id":32813,"image":"AAAA"}]}]})")
                                         << false;
}

void ToolBarCustomizeTest::damagedWorkspaceGivesTheFirstLayout()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, damageState);
    {
        ShellFixture shell;
        shell.frame->OnToolbarCreateNew(QStringLiteral("Mine"))->SetButtons({ { cmd::Open, {} } });
        shell.frame->addToolBar(Qt::BottomToolBarArea, Bar(*shell.frame, "toolbar_view"));
        QVERIFY(shell.frame->close());
    }
    {
        QSettings settings = WindowSettings();
        settings.setValue(QStringLiteral("MainWindow/ToolBars"), record);
        if (damageState)
            settings.setValue(QStringLiteral("MainWindow/State"), QByteArray("\x00\x00\x00\x05junk", 9));
        settings.setValue(QStringLiteral("ApplicationLook"), 205);
        settings.setValue(QStringLiteral("VideoAddress"), QStringLiteral("https://example.org/v"));
    }
    {
        ShellFixture shell;
        QVERIFY(!Bar(*shell.frame, "toolbar_user_1"));
        QCOMPARE(shell.frame->ToolBars().size(), 6);
        QCOMPARE(Ids(*shell.frame->MenuBar()), kDefaultMenuBar);
        QCOMPARE(shell.frame->toolBarArea(Bar(*shell.frame, "toolbar_view")), Qt::TopToolBarArea);
        // Nothing else is lost.
        QCOMPARE(shell.frame->ApplicationLook(), 205);
        shell.frame->OnApplicationLook(210);
        QVERIFY(shell.frame->close());
    }
    QCOMPARE(
        WindowSettings().value(QStringLiteral("VideoAddress")).toString(), QStringLiteral("https://example.org/v"));
    WindowSettings().remove(QStringLiteral("VideoAddress"));
}

void ToolBarCustomizeTest::windowListActivatesSavesAndCloses()
{
    ShellFixture shell;
    const QStringList titles { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
    for (const QString& title : titles)
        shell.AddWorkArea(title)->SetTitle(title);
    CWindowListDlg dialog(*shell.frame);
    QListWidget* list = dialog.List();
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(1)->text(), QStringLiteral("b"));
    QCOMPARE(list->currentRow(), 2);

    list->clearSelection();
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("idc_activate"))->isEnabled());
    CallLog().clear();
    dialog.findChild<QPushButton*>(QStringLiteral("idc_save"))->click();
    QCOMPARE(CallLog(), QStringList({ QStringLiteral("a:OnSave"), QStringLiteral("c:OnSave") }));

    // Closing asks about changed labels; Cancel keeps the window.
    shell.Area(0)->modified = true;
    shell.prompts.answers = { UiPrompts::Answer::Cancel };
    list->clearSelection();
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    dialog.findChild<QPushButton*>(QStringLiteral("idc_close_windows"))->click();
    QCOMPARE(shell.ChildCount(), 3);
    QCOMPARE(list->count(), 3);
    shell.prompts.answers = { UiPrompts::Answer::No };
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    dialog.findChild<QPushButton*>(QStringLiteral("idc_close_windows"))->click();
    QCOMPARE(shell.ChildCount(), 1);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("b"));

    shell.AddWorkArea(QStringLiteral("d"))->SetTitle(QStringLiteral("d"));
    CWindowListDlg second(*shell.frame);
    second.List()->clearSelection();
    second.List()->item(0)->setSelected(true);
    second.findChild<QPushButton*>(QStringLiteral("idc_activate"))->click();
    QCOMPARE(second.result(), int(QDialog::Accepted));
    QCOMPARE(shell.frame->ActiveChild()->WorkArea(), shell.Area(0));
    QCOMPARE(shell.Area(0)->title, QStringLiteral("b"));
}

void ToolBarCustomizeTest::windowListAndPrinterSetupOpenFromTheirCommands()
{
    ShellFixture shell;
    shell.AddWorkArea(QStringLiteral("a"))->SetTitle(QStringLiteral("a"));
    QString seen;
    AnswerNextModal([&seen](QWidget* modal) {
        seen = QString::fromLatin1(modal->metaObject()->className());
        static_cast<QDialog*>(modal)->reject();
    });
    shell.frame->Action(cmd::WindowList)->trigger();
    QCOMPARE(seen, QStringLiteral("pellanor::CWindowListDlg"));

    seen.clear();
    AnswerNextModal([&seen](QWidget* modal) {
        if (qobject_cast<QPrintDialog*>(modal))
            seen = modal->objectName();
        static_cast<QDialog*>(modal)->reject();
    });
    shell.frame->Action(cmd::PrinterSetup)->trigger();
    QCOMPARE(seen, QStringLiteral("printer_setup"));
    QVERIFY(shell.frame->SetupPrinter());
    // Nothing of the work area is touched.
    QVERIFY(!CallLog().join(u' ').contains(QLatin1String("Print")));
}
